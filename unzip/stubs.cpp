// Placeholders until the engine lands.
#include <cstdlib>
#include "app/abort.h"
#include "app/startup.h"
#include "app/state.h"
#include "package/config_block.h"
#include "package/messages.h"
#include "package/package.h"
#include "ui/ui.h"
#include "unzip/byte_source.h"
#include "unzip/crc.h"
#include "unzip/unzip.h"

// Each of these returns at once without doing any work, so the walk reads no record and no entry
// is extracted.
void WalkArchive() {}
void ProcessLocalEntry() {}
void SkipCentralEntry() {}
void ReadEndRecord() {}
void ReadName(char*, uint16_t) {}
void ExtractEntry() {}
void CreateOutputFile() {}
void SetOutputFileTime() {}
// BuildTargetPath gives 1 and leaves entryPath as it was read.
int BuildTargetPath() { return 1; }
int CheckInUse(const char*) { return 0; }
int CreateFolders() { return 1; }
// ConfirmOverwrite answers 1 without asking and leaves replaceTarget as it was.
int ConfirmOverwrite() { return 1; }
// The whole path comes back, because no separator is looked for.
const char* FileNamePart(const char* p) { return p; }
char* FileNamePart(char* p) { return p; }
