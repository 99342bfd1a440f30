// Extraction of one entry: create its file, move its data through the
// transfer buffers (stored data copied, deflated data decoded), stamp the
// file with the entry's date and time, close it and compare the CRC-32.
#include <cstring>

#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "unzip/byte_source.h"
#include "unzip/crc.h"
#include "unzip/unzip.h"

namespace {

// Stored data goes from the source to the sink piece by piece; reads and
// writes happen exactly when a byte-by-byte copy would make them.
void CopyStored() {
  const uint8_t* bytes;
  while (uint32_t available = ReadEntryData(&bytes)) WriteEntryData(bytes, available);
}

void SetOutputFileTime() {
  // Whether the time could be set does not matter to the run.
  DosSetFileTime(state.outputFile, state.entry.modTime, state.entry.modDate);
}

}  // namespace

void ReportBadCrc() {
  wnsprintf(state.formatBuffer, FORMAT_BUFFER_SIZE, MessageText(MSG_BAD_CRC), state.entryPathAnsi, state.crc,
            state.entry.crc32);
  ReportFatal(state.formatBuffer);
}

namespace {

// Moves the current entry's data through the sink (stored data copied,
// deflated data decoded) with a fresh CRC; true when the decoder gave up,
// the entry then being damaged whatever its CRC says (a header CRC of 0
// matches the nothing decoded).
bool DecodeEntryData() {
  state.inputCount = 0;
  state.outputCount = 0;
  state.outputPtr = state.outputBuffer;
  state.crc = 0xFFFFFFFF;

  bool undecodable = false;
  if (state.entry.compressedSize != 0) {
    switch (state.entry.method) {
      case METHOD_STORED: {
        state.runWindow->showUnzipping();
        uint16_t result;
        if (!PassEntryDataAhead(METHOD_STORED, &result)) CopyStored();
        break;
      }
      case METHOD_DEFLATED: {
        state.runWindow->showUnzipping();
        uint16_t result;
        if (!TakeEntryDecodedAhead(&result) && !PassEntryDataAhead(METHOD_DEFLATED, &result)) {
          result = DecodeStream(state.decoder, ENTRY_IO);
        }
        if (result == DECODE_NO_MEMORY) ReportFatal(NOT_ENOUGH_MEMORY_TEXT);
        undecodable = result != DECODE_OK;
        break;
      }
      default:
        // The file stays, empty; the recovery closes it.
        ReportFatal(MessageText(MSG_UNSUPPORTED_METHOD));
    }
  }
  return undecodable;
}

// The CRC compared: a mismatch, or data the decoder gave up on, is fatal,
// naming the entry (entryPathAnsi).
void CompareCrc(bool undecodable) {
  state.crc = ~state.crc;
  if (state.crc != state.entry.crc32 || undecodable) {
    if (undecodable) NoteUndecodable();
    ReportBadCrc();
  }
}

}  // namespace

void ExtractEntry() {
  const bool undecodable = DecodeEntryData();
  state.extractedCount++;

  if (state.outputCount > 0) WriteOutputBuffer();
  SetOutputFileTime();
  // The host may write the last of the data only now, at the date stamp or
  // at the close: a failure there is a write error like any other.
  HFILE file = state.outputFile;
  state.outputFile = 0;
  if (_lclose(file) == HFILE_ERROR) {
    ReportFatalAbout(MSG_WRITE_ERROR, state.entryPathAnsi);
  }
  CompareCrc(undecodable);
}

void CheckEntry() {
  // The name as stored names the entry.
  OemToAnsi(state.entryPath, state.entryPathAnsi);
  const bool undecodable = DecodeEntryData();
  if (state.outputCount > 0) WriteOutputBuffer();
  CompareCrc(undecodable);
}

// The target is made new unless the entry is to replace what is there, so
// that a file that appears between the look of ConfirmOverwrite and the
// creation is never replaced unasked: it goes through the question as any
// file found there would.
int CreateOutputFile() {
  OemToAnsi(state.entryPath, state.entryPathAnsi);
  bool askedAgain = false;
  bool lookedAgain = false;
  for (;;) {
    HFILE file = HFILE_ERROR;
    int error = 0;
    // The file gets the permission bits it was packed with (less the umask)
    // as it is made; one without a mode, the host's usual ones.
    SetCreationPermissions(state.entryMode ? state.entryMode & UNIX_PERMISSIONS : DEFAULT_PERMISSIONS);
    if (state.replaceTarget) {
      file = _lcreat(state.entryPathAnsi, 0);
    } else if ((error = DosCreateNew(state.entryPathAnsi, 0, &file)) != 0) {
      file = HFILE_ERROR;
    }
    SetCreationPermissions(DEFAULT_PERMISSIONS);
    if (file != HFILE_ERROR) {
      state.outputFile = file;
      // The host reserves the disk space the entry needs, no more.
      ExpectFileSize(file, state.entry.uncompressedSize);
      return 1;
    }
    if (error == DOS_FILE_EXISTS && !askedAgain) {
      askedAgain = true;
      if (!ConfirmOverwrite()) return 0;
      continue;
    }
    if (lookedAgain) break;
    lookedAgain = true;
    // The levels may have changed since they were looked at: one that is a
    // link now is refused with the notice it would have had before the run,
    // and a folder taken as there may have gone (every level is looked at
    // again).
    state.knownFolder[0] = '\0';
    if (!AvoidLinks()) return 0;
    if (!state.usedKnownFolder) break;
    if (!CreateFolders()) return 0;
  }
  ReportFatalAbout(MSG_CANT_CREATE, state.entryPathAnsi);
}
