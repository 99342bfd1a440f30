// The package as a user runs it: a separate process, driven by a script
// through the script front-end, its transcript read back.
//
// The packages are made from this build's stub, or, when KORVEX_E2E_WINDOWS
// names the Windows build's folder, from its stub, run under the Wine that
// KORVEX_E2E_WINE names, on the display and in the prefix the environment
// gives (tests/wine/e2e.sh sets them up); the script then drives the real
// dialog and message boxes of user32. Cases that check a convention of the
// POSIX host only are skipped there, saying which.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/support.h"

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> transcript;  // one event a line
  std::string out;  // standard output
  std::string err;  // standard error
};

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Packs the folder (input, default: a small folder of three files) into a
  // package with korvex-pack's options.
  std::string Pack(const std::vector<std::string>& options, const std::string& input = "");
  // Runs the package with the script lines; env adds or (empty value)
  // removes variables.
  RunResult Run(const std::string& package, const std::vector<std::string>& script,
                std::map<std::string, std::string> env = {});
  // Writes the per-user WIN.INI the host reads.
  void WriteWinIni(const std::string& content);
  // What kxrec recorded (waits for it: the program runs on its own), or ""
  // when it did not run within a few seconds.
  std::string Recorded(double seconds = 5);

  // Starts a package (argv[0]) as Run does, without a script of its own.
  support::ProcessResult Start(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
                               const std::string& cwd = "");
  // The stub the packages are made from: the shipped one, or the tests' own
  // in the runs of the table with the second thread forced on or off.
  static std::string Stub();
  // Whether this is one of those runs (KORVEX_TEST_THREADS set).
  static bool ThreadsForced();
  // Whether the packages are Windows programs, run under Wine.
  static bool OnWindows();
  // Whether they are 32-bit Windows programs (the stub's PE machine is x86).
  static bool On32BitWindows();
  // A path of this machine as the package shows it: on Windows in Wine's
  // drive Z:, with backslashes.
  static std::string Shown(const std::string& path);
  // The folder the package offers when neither its settings nor TEMP name
  // one: on Windows the TEMP of Wine's prefix (KORVEX_E2E_WINDOWS_TEMP),
  // which Wine sets whatever the environment says.
  std::string OfferedTemp() const;

  // Whether the transcript holds the line.
  static bool Has(const RunResult& r, const std::string& line);
  // The index of the first line starting with prefix, or -1.
  static int Find(const RunResult& r, const std::string& prefix);

  support::TempDir dir;
  std::string input;  // the default input folder
  std::string out;  // a fresh unzip folder
  std::string home;  // HOME of the runs (its .config/korvex is the Windows folder)
  std::string recordFile;  // KXREC_OUT
  std::string binDir;  // where kxrec is: first on PATH
  // When set, packages run with this file size limit in bytes, SIGXFSZ
  // ignored: the write past it fails (EFBIG) instead of ending the process.
  // Wine's programs meet it as a failed WriteFile.
  std::string fileSizeLimit;
};

// Skips a case that checks a convention of the POSIX host only, saying why.
#define POSIX_HOST_ONLY(why) \
  if (OnWindows()) GTEST_SKIP() << "a case of the POSIX host only: " << (why)

// Skips a case that preloads the race shim (races.c) in the sanitizer build,
// whose runtime itself replaces the allocation and system calls the shim
// takes over; the other builds run it.
#ifdef KORVEX_SANITIZE
#define PRELOADS_THE_SHIM() GTEST_SKIP() << "the sanitizer runtime takes the calls the shim would"
#else
#define PRELOADS_THE_SHIM() (void)0
#endif

// Quotes a text as the transcript does.
std::string Quoted(const std::string& text);
