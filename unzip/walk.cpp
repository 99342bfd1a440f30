// The archive walk: the ZIP records in file order, from the first record to
// the end record. The local headers alone drive it; the central directory
// is read past and the offsets stored in the archive are never used, so the
// package needs no seeking back and forth.
//
// Every step moves forward through the file, so a walk over any file ends:
// at the end record, or with a read error once the file runs out.
#include <cstring>

#include "base/abort.h"
#include "base/format.h"
#include "base/messages.h"
#include "base/state.h"
#include "unzip/byte_source.h"
#include "unzip/unzip.h"

namespace {

constexpr int MAX_NAME = ENTRY_PATH_SIZE - 1;

void ReadExactly(void* buffer, UINT count) {
  if (_lread(state.packageFile, buffer, count) != count) ReportReadError();
}

// Moves forward over distance bytes. A seek takes a signed distance: a
// distance of 2 GB or more goes in steps, so it can never move backwards
// (a hostile size would otherwise send the walk round in a loop).
void SkipForward(uint32_t distance) {
  constexpr uint32_t LARGEST_STEP = 0x7FFFFFFF;
  while (distance > LARGEST_STEP) {
    _llseek(state.packageFile, static_cast<LONG>(LARGEST_STEP), 1);
    distance -= LARGEST_STEP;
  }
  if (distance) _llseek(state.packageFile, static_cast<LONG>(distance), 1);
}

// Reads length bytes of the package into buffer and stores a NUL after them.
void ReadName(char* buffer, uint16_t length) {
  ReadExactly(buffer, length);
  buffer[length] = '\0';
}

// Reads a name of length bytes into entryPath, as much of it as fits, and
// passes over the rest; last gets the name's last byte (NUL for an empty
// name), which tells a folder entry however long its name. False when the
// name did not fit.
bool ReadNameWithin(uint16_t length, char& last) {
  uint16_t kept = length > MAX_NAME ? MAX_NAME : length;
  ReadName(state.entryPath, kept);
  last = kept ? state.entryPath[kept - 1] : '\0';
  if (kept == length) return true;
  SkipForward(length - kept - 1u);
  ReadExactly(&last, 1);
  return false;
}

// Reads the local header's extra field, taking the entry's Unix mode from
// korvex-pack's mode field, and passes over the rest of it. A subfield that
// claims more than the field holds ends the looking.
void ReadExtraField(uint16_t length) {
  state.entryMode = 0;
  uint32_t left = length;
  while (left >= 4) {
    uint8_t header[4];
    ReadExactly(header, sizeof header);
    left -= 4;
    uint16_t id = Le16(header);
    uint16_t size = Le16(header + 2);
    if (size > left) break;
    if (id == EXTRA_UNIX_MODE && size == UNIX_MODE_FIELD_SIZE) {
      uint8_t mode[UNIX_MODE_FIELD_SIZE];
      ReadExactly(mode, sizeof mode);
      state.entryMode = Le16(mode);
    } else {
      SkipForward(size);
    }
    left -= size;
  }
  SkipForward(left);
}

// Each record's signature has been read: the rest of its fixed part is read
// in behind the signature's place, so that the fields stand at their offsets
// in the record.

void ProcessLocalEntry() {
  // The entries before this one are done. (The host answers a seek by 0
  // from what it knows: no read or move of the file.)
  uint32_t at = static_cast<uint32_t>(_llseek(state.packageFile, 0, 1));
  ShowProgress(at - ZIP_SIGNATURE_SIZE);
  uint8_t record[LOCAL_RECORD_SIZE];
  ReadExactly(record + ZIP_SIGNATURE_SIZE, LOCAL_HEADER_SIZE);
  LocalHeader& e = state.entry;
  e.versionNeeded = Le16(record + LOCAL_VERSION_NEEDED);
  e.flags = Le16(record + LOCAL_FLAGS);
  e.method = Le16(record + LOCAL_METHOD);
  e.modTime = Le16(record + LOCAL_MOD_TIME);
  e.modDate = Le16(record + LOCAL_MOD_DATE);
  e.crc32 = Le32(record + LOCAL_CRC32);
  e.compressedSize = Le32(record + LOCAL_COMPRESSED_SIZE);
  e.uncompressedSize = Le32(record + LOCAL_UNCOMPRESSED_SIZE);
  e.nameLength = Le16(record + LOCAL_NAME_LENGTH);
  e.extraLength = Le16(record + LOCAL_EXTRA_LENGTH);

  char last;
  bool complete = ReadNameWithin(e.nameLength, last);
  ReadExtraField(e.extraLength);
  state.entryDataEnd = at + LOCAL_HEADER_SIZE + e.nameLength + e.extraLength + e.compressedSize;

  // A folder entry (its last byte a separator) makes its folder and has no
  // data; a link entry (made by Unix with a link's mode) has its target as
  // data.
  bool folderEntry = last == '/' || last == '\\';
  bool linkEntry = !folderEntry && (state.entryMode & UNIX_TYPE_MASK) == UNIX_TYPE_LINK;
  BeginEntryAhead(at - ZIP_SIGNATURE_SIZE, !folderEntry && e.method == METHOD_DEFLATED && e.compressedSize != 0);
  bool dataRead = false;
  if (state.policy.action == ACTION_LIST) {
    ListEntry();
  } else if (state.policy.action == ACTION_CHECK) {
    // Every entry with data is decoded, whatever its name: the data is
    // what is checked.
    if (!folderEntry) {
      CheckEntry();
      dataRead = true;
    }
    state.extractedCount++;
  } else if (!complete) {
    RefuseEntry(MSG_NAME_TOO_LONG);
  } else if (std::strlen(state.entryPath) != e.nameLength) {
    // A NUL inside the name would cut it short: refused, never shortened.
    RefuseEntry(MSG_UNSAFE_NAME);
  } else if (folderEntry) {
    MakeFolderEntry();
  } else if (linkEntry) {
    dataRead = TakeLinkEntry();
  } else if (BuildTargetPath() && !CheckInUse(state.entryPath) && AvoidLinks() && CreateFolders() &&
             ConfirmOverwrite() && CreateOutputFile()) {
    ExtractEntry();
    dataRead = true;
  }
  // A folder entry's data, if it says it has any, is not skipped: the walk
  // takes what follows its name for the next record.
  if (!dataRead && !folderEntry) SkipForward(e.compressedSize);
  if (e.flags & FLAG_DATA_DESCRIPTOR) SkipForward(DATA_DESCRIPTOR_SIZE);
  EndEntryAhead(static_cast<uint32_t>(_llseek(state.packageFile, 0, 1)));
}

void SkipCentralEntry() {
  uint8_t record[CENTRAL_RECORD_SIZE];
  ReadExactly(record + ZIP_SIGNATURE_SIZE, CENTRAL_RECORD_SIZE - ZIP_SIGNATURE_SIZE);
  char last;
  ReadNameWithin(Le16(record + CENTRAL_NAME_LENGTH), last);
  SkipForward(Le16(record + CENTRAL_EXTRA_LENGTH));
  SkipForward(Le16(record + CENTRAL_COMMENT_LENGTH));
}

void ReadEndRecord() {
  uint8_t record[END_RECORD_SIZE];
  ReadExactly(record + ZIP_SIGNATURE_SIZE, END_RECORD_SIZE - ZIP_SIGNATURE_SIZE);
  SkipForward(Le16(record + END_COMMENT_LENGTH));
}

}  // namespace

void WalkArchive() {
  // However the walk ends, the entries ahead are not decoded any further.
  struct StopAhead {
    ~StopAhead() { StopEntriesAhead(); }
  } stopAhead;
  BeginWalkAhead(static_cast<uint32_t>(_llseek(state.packageFile, 0, 1)));
  for (;;) {
    uint8_t signature[ZIP_SIGNATURE_SIZE];
    ReadExactly(signature, ZIP_SIGNATURE_SIZE);
    switch (Le32(signature)) {
      case LOCAL_SIGNATURE:
        ProcessLocalEntry();
        continue;
      case CENTRAL_SIGNATURE:
        SkipCentralEntry();
        continue;
      case END_SIGNATURE:
        ReadEndRecord();
        return;
      case SPANNING_SIGNATURE:
        continue;
    }
    ReportFatal(MessageText(MSG_INVALID_HEADER));
  }
}
