// The one record of run-time state, and the sizes of its buffers.
//
// The extractor is plain procedures over this record: every subsystem reads
// and writes its fields directly. There is exactly one instance, `state`,
// zero when the program starts; a handle, block or pointer of 0 means none.
// Names and paths from the archive or the settings are in the OEM
// character set; texts shown to the user and paths given to the file calls
// are ANSI; the DOS services take OEM paths.
#pragma once

#include <cstdint>

#include "base/format.h"
#include "base/policy.h"
#include "inflate/inflate.h"
#include "platform/winapi.h"

// ---------------------------------------------------------------------------
// Buffer sizes, each with room for the terminating NUL.
// ---------------------------------------------------------------------------

constexpr int SELF_PATH_SIZE = MAX_PATH_LENGTH + 1;
constexpr int UNZIP_FOLDER_SIZE = MAX_FOLDER_LENGTH + 1;
constexpr int AFTER_COMMAND_SIZE = MAX_COMMAND_LENGTH + 1;
constexpr int INTRO_TEXT_SIZE = MAX_INTRO_LENGTH + 1;
constexpr int ENTRY_PATH_SIZE = 267;
constexpr int ENTRY_PATH_ANSI_SIZE = MAX_PATH_LENGTH + 1;
// Longest full target path: what entryPathAnsi holds.
constexpr int MAX_TARGET_PATH = ENTRY_PATH_ANSI_SIZE - 1;
constexpr int FORMAT_BUFFER_SIZE = 500;
constexpr int RUN_LABEL_SIZE = 100;

// Reads from the package and writes to an output file move this much.
constexpr uint16_t CHUNK_SIZE = 2048;
// The transfer buffers are a little larger than a chunk.
constexpr uint16_t TRANSFER_BUFFER_SIZE = 2068;

// ---------------------------------------------------------------------------
// The window an unzip run reports to
// ---------------------------------------------------------------------------

// What an unzip run (unzip/) tells the window it runs under and asks it. The
// dialog (ui/) is above the run, so the run reaches it only through these,
// which the dialog hands to UnzipAll.
struct RunWindow {
  // An entry's data is about to be unzipped: entryPathAnsi names its file.
  void (*showUnzipping)();
  // Called after every write: drains the window's messages; TRUE when the
  // user asked for an abort and confirmed it.
  BOOL (*pollForAbort)();
};

// ---------------------------------------------------------------------------
// ExtractorState
// ---------------------------------------------------------------------------

struct ExtractorState {
  // Files
  HFILE packageFile;  // the package, open for reading from start-up to shutdown
  HFILE outputFile;  // the file being extracted, 0 = none

  // Paths and texts
  char selfPath[SELF_PATH_SIZE];  // the package's full path, ANSI
  char unzipFolder[UNZIP_FOLDER_SIZE];  // OEM from the moment Unzip is pressed
  char afterCommand[AFTER_COMMAND_SIZE];  // as stored; ANSI once the dialog starts
  char* introText;  // a block of INTRO_TEXT_SIZE bytes, or none
  char* messageBlock;  // the inflated messages and dialog template
  char* formatBuffer;  // 500 bytes for formatted fatal texts
  char entryPath[ENTRY_PATH_SIZE];  // entry name as read (OEM), then its target path
  char entryPathAnsi[ENTRY_PATH_ANSI_SIZE];  // ANSI copy of the target path
  // The deepest folder this run has found or made on the way to a target
  // (OEM, backslashes), or empty: its levels need no second look while the
  // next entries go into it. usedKnownFolder: the current entry's folders
  // were partly taken from it.
  char knownFolder[ENTRY_PATH_SIZE];
  uint16_t usedKnownFolder;

  // Transfer buffers: the byte source and the output sink
  uint8_t* inputBuffer;  // compressed data, at most 2048 bytes at a time
  uint8_t* inputPtr;  // the bytes read and not yet handed to the decoder
  uint16_t inputCount;  // how many there are at inputPtr
  uint8_t* outputBuffer;  // decoded data waiting to be written
  uint8_t* outputPtr;  // where the next output byte goes
  uint16_t outputCount;  // bytes stored since the last flush, 0 to 2048

  // Decoder: the window and the byte last fetched (inflate/inflate.h)
  DecoderState decoder;

  // Integrity and the current entry
  uint32_t crc;  // the running CRC-32 register
  LocalHeader entry;  // the current entry's local header (base/format.h)
  // The current entry's Unix mode (file type and permission bits) from the
  // mode field of its local header, or 0 when it has none.
  uint16_t entryMode;
  // What the run makes once every entry has been read (unzip/finish.cpp):
  // symbolic links, and the modes of folders. A block of records, or none.
  uint8_t* finishList;
  uint32_t finishListSize;  // of the block
  uint32_t finishListUsed;

  // Run control and user interface
  // Entries of the current run extracted, and turned away after a notice:
  // 32 bits, as an archive may hold more than 65,535.
  uint32_t extractedCount;
  uint32_t skippedCount;
  // What the exit status tells (ExitStatus, base/policy.h) besides the
  // count of skipped entries: a fatal error box was shown, or the
  // after-unzip command could not start or its folder not be entered
  // (failed); the user stopped the run (stopped). Set where it happens,
  // cleared as each run starts.
  uint16_t failed;
  uint16_t stopped;
  // The run's progress (SetRunProgress): where the archive's records end
  // (the end record's offset, or 0 when the package does not say), and
  // where the current entry's data ends.
  uint32_t archiveEnd;
  uint32_t entryDataEnd;
  uint16_t overwriteAll;  // replace existing files without asking
  RunPolicy policy;  // a user at the dialog, or unattended (base/policy.h)
  // The current entry's file is to replace what is at its target (chosen by
  // overwriteAll or a Yes); else it is made only where nothing is.
  uint16_t replaceTarget;
  HWND dialogWindow;  // 0 until the main dialog exists
  const RunWindow* runWindow;  // the window an unzip run reports to, during the run
  HCURSOR waitCursor;
  HCURSOR arrowCursor;

  // Main dialog: the label of the run-after check box.
  char runLabel[RUN_LABEL_SIZE];

  // 3D controls
  uint16_t ctl3dDisabled;
  uint16_t ctl3dInUse;
  HINSTANCE ctl3dLibrary;
  FARPROC ctl3dUnregister;
};

extern ExtractorState state;
