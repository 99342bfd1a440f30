// Where a test build reaches into the platform.
//
// The platform asks these at the few points tests change. The shipped stub
// links platform/shipped_hooks.cpp, where every answer is "as if no test
// were there", and so holds no test state and reads no test setting. Test
// programs (and the test stub the end-to-end tests pack) link the test
// library, platform/test/, which answers from what a test set through
// platform/test_hooks.h or, in a separate process, from the KORVEX_TEST_*
// environment variables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/winapi.h"

namespace desktop {
class FrontEnd;
}

namespace hooks {

// Memory: asked before every allocation, told of every block made and of
// every block about to be freed; false means a test build knows the block
// is not live, and it is left alone.
bool RefuseAllocation();
void BlockMade(void* block);
bool BlockFreed(void* block);

// Files: asked before every _lread and _lwrite; true makes the call fail as
// the disk's error would.
bool RefuseRead();
bool RefuseWrite();
// Told of the bytes each _lread has just read; a test build may change them,
// as a package changed on disk between two reads of it would be.
void ReadDone(void* bytes, UINT count);

// Threads: when StartSecondThread starts one. The shipped stub: as the
// machine allows (a second processor, work large enough); a test can have
// none at all, or one for every piece of work, however small.
enum class SecondThreadUse { AsTheMachineAllows, Never, ForAllWork };
SecondThreadUse SecondThread();

// The module file of this program, and further loaded modules; nullptr:
// the system's own.
const std::string* OwnModulePath();
const std::vector<std::string>* LoadedModules();

// The Windows version reported; 0: the platform's own.
DWORD Version();

// The 3D-controls libraries that exist, as a list (see libraries.cpp);
// nullptr: the platform's own. Each load and entry call is told.
const std::string* Libraries();
void LibraryCalled(const std::string& line);

// The program is to end at once (FatalAppExit) with this text. An
// in-process test that asked for it (platform_test::CatchFatalExits) gets a
// stop box of the test desktop instead, and the exception ProgramEnded;
// otherwise this returns and the platform ends the program.
void FatalExit(const char* text);

// The front-end used while none was chosen (in-process tests).
std::unique_ptr<desktop::FrontEnd> FallbackFrontEnd();

}  // namespace hooks
