// The version the platform reports, the error mode and the unzip run's
// progress.
#include "platform/common/hooks.h"
#include "platform/common/host.h"
#include "platform/winapi.h"

namespace {

// Windows 3.10: minor version in the high byte, major in the low byte.
constexpr DWORD WINDOWS_310 = 0x0A03;

UINT errorMode = 0;
DWORD progressDone = 0;
DWORD progressTotal = 0;

}  // namespace

// A test build may report another version, Windows 95's 3.95 among them.
DWORD GetVersion() {
  DWORD tested = hooks::Version();
  return tested ? tested : WINDOWS_310;
}

// The host asks the user nothing about disk errors in any mode; the mode is
// only kept.
UINT SetErrorMode(UINT mode) {
  UINT previous = errorMode;
  errorMode = mode;
  return previous;
}

void SetRunProgress(DWORD done, DWORD total) {
  progressDone = done;
  progressTotal = total;
}

namespace host {

void RunProgress(DWORD* done, DWORD* total) {
  *done = progressDone;
  *total = progressTotal;
}

}  // namespace host
