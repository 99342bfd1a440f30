// The archive walk: the ZIP records in file order, from the first record to
// the end record. The local headers alone drive it; the central directory
// is read past and the offsets stored in the archive are never used, so the
// package needs no seeking back and forth.
//
// Every step moves forward through the file, so a walk over any file ends:
// at the end record, or with a read error once the file runs out.
#include <cstring>

#include "app/abort.h"
#include "app/state.h"
#include "package/messages.h"
#include "unzip/byte_source.h"
#include "unzip/unzip.h"

namespace {

constexpr uint16_t SIGNATURE_PK = 0x4B50;  // "PK"
constexpr uint16_t SIGNATURE_LOCAL = 0x0403;
constexpr uint16_t SIGNATURE_CENTRAL = 0x0201;
constexpr uint16_t SIGNATURE_END = 0x0605;
constexpr uint16_t SIGNATURE_SPANNING = 0x3030;  // "00": a spanning marker with nothing after it
constexpr int CENTRAL_HEADER_SIZE = 42;
constexpr int END_RECORD_SIZE = 18;
constexpr int DATA_DESCRIPTOR_SIZE = 16;
constexpr int MAX_NAME = ENTRY_PATH_SIZE - 1;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t Dword(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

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

}  // namespace

void ReadName(char* buffer, uint16_t length) {
  ReadExactly(buffer, length);
  buffer[length] = '\0';
}

void WalkArchive() {
  for (;;) {
    uint8_t signature[4];
    ReadExactly(signature, 4);
    if (Word(signature) == SIGNATURE_PK) {
      switch (Word(signature + 2)) {
        case SIGNATURE_LOCAL:
          ProcessLocalEntry();
          continue;
        case SIGNATURE_CENTRAL:
          SkipCentralEntry();
          continue;
        case SIGNATURE_END:
          ReadEndRecord();
          return;
        case SIGNATURE_SPANNING:
          continue;
      }
    }
    ReportFatal(MessageText(MSG_INVALID_HEADER));
  }
}

void ProcessLocalEntry() {
  uint8_t raw[LOCAL_HEADER_SIZE];
  ReadExactly(raw, LOCAL_HEADER_SIZE);
  LocalHeader& e = state.entry;
  e.versionNeeded = Word(raw);
  e.flags = Word(raw + 2);
  e.method = Word(raw + 4);
  e.modTime = Word(raw + 6);
  e.modDate = Word(raw + 8);
  e.crc32 = Dword(raw + 10);
  e.compressedSize = Dword(raw + 14);
  e.uncompressedSize = Dword(raw + 18);
  e.nameLength = Word(raw + 22);
  e.extraLength = Word(raw + 24);

  char last;
  bool complete = ReadNameWithin(e.nameLength, last);
  SkipForward(e.extraLength);

  // A folder entry (its last byte a separator): nothing is made for it, and
  // it has no data.
  bool folderEntry = last == '/' || last == '\\';
  if (!folderEntry) {
    bool extract;
    if (!complete) {
      extract = RefuseEntry(MSG_NAME_TOO_LONG);
    } else if (std::strlen(state.entryPath) != e.nameLength) {
      // A NUL inside the name would cut it short: refused, never shortened.
      extract = RefuseEntry(MSG_UNSAFE_NAME);
    } else {
      extract = BuildTargetPath() && !CheckInUse(state.entryPath) && AvoidLinks() && CreateFolders() &&
                ConfirmOverwrite();
    }
    if (extract) {
      ExtractEntry();
    } else {
      SkipForward(e.compressedSize);
    }
  }
  if (e.flags & FLAG_DATA_DESCRIPTOR) SkipForward(DATA_DESCRIPTOR_SIZE);
}

void SkipCentralEntry() {
  uint8_t raw[CENTRAL_HEADER_SIZE];
  ReadExactly(raw, CENTRAL_HEADER_SIZE);
  char last;
  ReadNameWithin(Word(raw + 24), last);
  SkipForward(Word(raw + 26));
  SkipForward(Word(raw + 28));
}

void ReadEndRecord() {
  uint8_t raw[END_RECORD_SIZE];
  ReadExactly(raw, END_RECORD_SIZE);
  SkipForward(Word(raw + 16));
}
