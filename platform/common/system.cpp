// The version the platform reports and the error mode.
#include <cstdlib>
#include <cstring>

#include "platform/test_hooks.h"
#include "platform/winapi.h"

namespace {

// Windows 3.10: minor version in the high byte, major in the low byte.
constexpr DWORD WINDOWS_310 = 0x0A03;
constexpr DWORD WINDOWS_395 = 0x5F03;

bool versionSet = false;
DWORD versionOverride = 0;
UINT errorMode = 0;

}  // namespace

// Programs started as separate processes are given Windows 95's 3.95 with
// KORVEX_TEST_VERSION=3.95 (see README, "Test settings").
DWORD GetVersion() {
  if (versionSet) return versionOverride;
  const char* asked = std::getenv("KORVEX_TEST_VERSION");
  if (asked && std::strcmp(asked, "3.95") == 0) return WINDOWS_395;
  return WINDOWS_310;
}

// The host asks the user nothing about disk errors in any mode; the mode is
// only kept.
UINT SetErrorMode(UINT mode) {
  UINT previous = errorMode;
  errorMode = mode;
  return previous;
}

namespace platform_test {

void SetVersion(DWORD version) {
  versionSet = true;
  versionOverride = version;
}

}  // namespace platform_test
