// The hooks of platform/common/hooks.h as test programs and the test stub
// have them: what tests set through platform/test_hooks.h, or, for a program
// run as a separate process, what the KORVEX_TEST_* environment variables say
// (see README, "Test settings").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <unordered_set>

#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"
#include "platform/common/hooks.h"
#include "platform/test_hooks.h"

namespace {

constexpr DWORD WINDOWS_395 = 0x5F03;

// Memory, reads and writes: calls to let through, then to refuse, and the
// calls made since the hook was set.
struct Failing {
  int skipBeforeFailing = -1;
  int failuresLeft = 0;
  int counted = 0;

  void Set(int skip, int count) {
    skipBeforeFailing = skip;
    failuresLeft = skip < 0 ? 0 : count;
    counted = 0;
  }

  bool Refuse() {
    counted++;
    if (skipBeforeFailing < 0) return false;
    if (skipBeforeFailing > 0) {
      skipBeforeFailing--;
      return false;
    }
    if (failuresLeft > 0) {
      failuresLeft--;
      return true;
    }
    skipBeforeFailing = -1;
    return false;
  }
};
Failing allocations;
Failing reads;
Failing writes;
// The read whose first byte is changed (ChangeRead): reads still to let
// through unchanged, -1 for none.
int readsBeforeChange = -1;
// A second thread reads the package and allocates its decoding tables while
// this one writes: the counts and the set of live blocks are shared, each
// look held for a few instructions under this lock (a spin: MinGW's
// library without POSIX threads has no std::mutex).
std::atomic_flag counting = ATOMIC_FLAG_INIT;
struct Counting {
  Counting() {
    while (counting.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Counting() { counting.clear(std::memory_order_release); }
};

// Never destroyed: blocks may still be freed at exit, after static
// destructors have run.
std::unordered_set<void*>& LiveBlockSet() {
  static auto* blocks = new std::unordered_set<void*>();
  return *blocks;
}

// What tests set in place of the system's answers.
struct Overrides {
  bool ownPathSet = false;
  std::string ownPath;
  bool loadedModulesSet = false;
  std::vector<std::string> loadedModules;
  DWORD version = 0;
  bool librariesSet = false;
  std::string libraries;
  bool catchFatalExits = false;
};
Overrides overrides;

}  // namespace

namespace hooks {

bool RefuseAllocation() {
  Counting hold;
  return allocations.Refuse();
}
bool RefuseRead() {
  Counting hold;
  return reads.Refuse();
}
bool RefuseWrite() {
  Counting hold;
  return writes.Refuse();
}
void ReadDone(void* bytes, UINT count) {
  Counting hold;
  if (readsBeforeChange < 0 || readsBeforeChange-- > 0 || count == 0) return;
  *static_cast<unsigned char*>(bytes) ^= 0x20;
}

void BlockMade(void* block) {
  Counting hold;
  LiveBlockSet().insert(block);
}
bool BlockFreed(void* block) {
  Counting hold;
  return LiveBlockSet().erase(block) != 0;
}

// KORVEX_TEST_THREADS=none: never a second thread; =all: one for every
// entry with data, however small.
SecondThreadUse SecondThread() {
  const char* asked = std::getenv("KORVEX_TEST_THREADS");
  if (asked && std::strcmp(asked, "none") == 0) return SecondThreadUse::Never;
  if (asked && std::strcmp(asked, "all") == 0) return SecondThreadUse::ForAllWork;
  return SecondThreadUse::AsTheMachineAllows;
}

const std::string* OwnModulePath() { return overrides.ownPathSet ? &overrides.ownPath : nullptr; }

const std::vector<std::string>* LoadedModules() {
  return overrides.loadedModulesSet ? &overrides.loadedModules : nullptr;
}

DWORD Version() {
  if (overrides.version) return overrides.version;
  const char* asked = std::getenv("KORVEX_TEST_VERSION");
  return asked && std::strcmp(asked, "3.95") == 0 ? WINDOWS_395 : 0;
}

const std::string* Libraries() {
  if (overrides.librariesSet) return &overrides.libraries;
  static std::string fromEnvironment;
  const char* list = std::getenv("KORVEX_TEST_LIBRARIES");
  if (!list) return nullptr;
  fromEnvironment = list;
  return &fromEnvironment;
}

void LibraryCalled(const std::string& line) {
  platform_test::LibraryCallLog().push_back(line);
  const char* path = std::getenv("KORVEX_TEST_LIBRARY_LOG");
  if (!path || !*path) return;
  if (FILE* log = std::fopen(path, "a")) {
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
}

void FatalExit(const char* text) {
  if (!overrides.catchFatalExits) return;
  MessageBox(nullptr, text, "Korvex Self-Extractor", MB_OK | MB_ICONSTOP);
  throw platform_test::ProgramEnded{1};
}

std::unique_ptr<desktop::FrontEnd> FallbackFrontEnd() { return desktop::MakeTestFrontEnd(); }

}  // namespace hooks

namespace platform_test {

void FailAllocations(int skip, int count) { allocations.Set(skip, count); }
int AllocationCount() { return allocations.counted; }
void FailReads(int skip, int count) { reads.Set(skip, count); }
int ReadCount() { return reads.counted; }
void ChangeRead(int skip) { readsBeforeChange = skip; }
void FailWrites(int skip, int count) { writes.Set(skip, count); }
int WriteCount() { return writes.counted; }

int LiveBlocks() { return static_cast<int>(LiveBlockSet().size()); }

void SetOwnModulePath(const std::string& nativePath) {
  overrides.ownPathSet = !nativePath.empty();
  overrides.ownPath = nativePath;
}

void SetLoadedModules(const std::vector<std::string>& nativePaths) {
  overrides.loadedModulesSet = true;
  overrides.loadedModules = nativePaths;
}

void SetVersion(DWORD version) { overrides.version = version; }

void SetLibraries(const std::string& list) {
  overrides.librariesSet = true;
  overrides.libraries = list;
}

std::vector<std::string>& LibraryCallLog() {
  static std::vector<std::string> log;
  return log;
}

void SetKeyDown(int virtualKey, bool down) { desktop::SetKeyState(virtualKey, down); }

void CatchFatalExits(bool on) { overrides.catchFatalExits = on; }

}  // namespace platform_test
