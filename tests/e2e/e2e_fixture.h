// The package as a user runs it: a separate process, driven by a script
// through the script front-end, its transcript read back.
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
};

// Quotes a text as the transcript does.
std::string Quoted(const std::string& text);
