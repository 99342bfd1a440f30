// Archive extraction: the walk over the ZIP records, extraction of one entry
// through the byte source and the output sink, target paths and folders.
#pragma once

#include <cstdint>

#include "base/state.h"

// One unzip run: every entry into the unzip folder, reporting to the window
// given (its status line, its abort polling). 0 when the run completed, else
// the abort code that ended it.
uint16_t UnzipAll(const RunWindow& window);

// --list and --check (policy.action): the walk over every entry, writing
// nothing. 0 when it completed, else the abort code that ended it.
uint16_t ReadAll();

// The walk: reads the records in file order from the current position of
// the package file (archiveOffset) to the end record.
void WalkArchive();

// Extracts the current entry (state.entry, state.entryPath) to its file,
// which CreateOutputFile has made.
void ExtractEntry();
// The current entry's data did not check out (its CRC-32 against the
// header's, or data the decoder gave up on): fatal, naming the file.
[[noreturn]] void ReportBadCrc();

// --check: decodes the current entry's data and compares its CRC, writing
// nothing; a bad entry is fatal, naming it.
void CheckEntry();
// The current entry's data (stored or deflated, as method says) read and
// decoded on a second thread while this one runs it through the sink
// (decode_ahead.cpp): true, with the decoder's result (DECODE_OK for stored
// data) and the last short piece left in the output buffer, as one thread
// leaves them. False when no second thread took it: nothing is done, and
// the caller moves the data itself.
bool PassEntryDataAhead(uint16_t method, uint16_t* result);
// Entries decoded ahead on a second thread while this one writes the files
// (entries_ahead.cpp). The walk starts it at its first record
// (BeginWalkAhead), tells it where each entry begins and whether it is a
// deflated one with data (BeginEntryAhead), and where the next record is
// once the entry is done (EndEntryAhead), which starts it again where it had
// stopped; StopEntriesAhead stops it and waits for it (the walk's end, an
// abort, another use of the second thread). TakeEntryDecodedAhead, for the
// current deflated entry: true, with the decoder's result, when its decoding
// came from there and every read, allocation and write of it has been made
// here as one thread makes them, the last short piece left in the output
// buffer; false when this thread is to decode it.
void BeginWalkAhead(uint32_t firstRecordOffset);
void BeginEntryAhead(uint32_t recordOffset, bool decodable);
bool TakeEntryDecodedAhead(uint16_t* result);
void EndEntryAhead(uint32_t nextRecordOffset);
void StopEntriesAhead();
// --list: the current entry's line, SIZE YYYY-MM-DD HH:MM NAME.
void ListEntry();

// Preparing an entry's target, in this order; each works on state.entryPath.
// BuildTargetPath: 1 when entryPath now holds the full target path, 0 when
// the entry is to be skipped (a name that would land outside the unzip
// folder, or a path too long), after a notice naming it.
int BuildTargetPath();
// 1 when the target is a loaded module and the user chose to skip it.
int CheckInUse(const char* path);
// 1 when no level of the target below the unzip folder is a symbolic link;
// else 0 after a notice naming the entry (Cancel aborts the run).
int AvoidLinks();
// The same for the levels on the way to the target, not the target itself.
int AvoidLinksOnTheWay();
// Makes the missing folders of the target: 1; 0 when a level has become a
// link meanwhile, after the notice; a folder that cannot be made is fatal.
int CreateFolders();
// 1: extract, 0: skip; Cancel aborts the run. Sets replaceTarget.
int ConfirmOverwrite();
// Asks whether the existing target (entryPath) is to be replaced: 1 Yes, 0
// No; Cancel aborts the run.
int AskOverwrite();
// Makes the entry's file (outputFile): 1 when it is open, 0 when the entry
// is to be skipped after all (a file that appeared at the target is to be
// kept, or a link appeared on the way, after their prompts); a file that
// cannot be made is fatal.
int CreateOutputFile();

// A folder entry (target.cpp): makes its folder, whose mode is given at the
// end of the run. It has no data.
void MakeFolderEntry();
// A link entry (links.cpp): reads its target, which must be 1 to
// MAX_LINK_TARGET bytes of UTF-8 without control characters (else the
// unsafe-name notice), and keeps the link for the end of the run; on a host
// without links it is passed over after a notice. Returns whether it read
// the entry's data (else the caller passes over it).
bool TakeLinkEntry();
constexpr uint32_t MAX_LINK_TARGET = 4095;
// Makes the link of entryPath to target, as the run's last step: no link on
// the way, the folders made, what is at its name asked about as for a file
// (a folder there is never replaced).
void MakeLink(const char* target);

// What the run makes once every entry has been read (finish.cpp): the
// links, then the modes of folders. Remember... adds to it; FinishRun makes
// it; ForgetFinishList drops what is left (an aborted run makes none of it).
void RememberFolder(const char* path, uint16_t permissions);
void RememberLink(const char* path, const char* target);
void FinishRun();
void ForgetFinishList();

// Turns the current entry away with a notice naming it (message with one
// %s): returns 0 when the user chose OK, aborts the run on Cancel.
int RefuseEntry(PromptOf notice);

// The part of a path after its last backslash or slash; a separator in the
// first position is not considered.
const char* FileNamePart(const char* path);
char* FileNamePart(char* path);
