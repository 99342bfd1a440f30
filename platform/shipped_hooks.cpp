// The hooks of platform/common/hooks.h as the shipped stub has them: no
// test is there, so each answers with the platform's own behaviour.
#include <cstdio>
#include <cstdlib>

#include "platform/common/desktop/front_end.h"
#include "platform/common/hooks.h"

namespace hooks {

bool RefuseAllocation() { return false; }
void BlockMade(void*) {}
bool BlockFreed(void*) { return true; }
bool RefuseRead() { return false; }
void ReadDone(void*, UINT) {}
bool RefuseWrite() { return false; }
SecondThreadUse SecondThread() { return SecondThreadUse::AsTheMachineAllows; }
const std::string* OwnModulePath() { return nullptr; }
const std::vector<std::string>* LoadedModules() { return nullptr; }
DWORD Version() { return 0; }
const std::string* Libraries() { return nullptr; }
void LibraryCalled(const std::string&) {}
void FatalExit(const char*) {}

// The program chooses its front-end at start-up, before anything is shown,
// or ends; reaching this is a fault of the program.
std::unique_ptr<desktop::FrontEnd> FallbackFrontEnd() {
  std::fputs("Korvex Self-Extractor: the desktop was used before it started\n", stderr);
  std::abort();
}

}  // namespace hooks
