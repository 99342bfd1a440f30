// The extraction engine in-process: packages written to a temporary folder,
// their configuration block loaded into the stub's block in memory, the
// state record reset before and after each test, message boxes answered by
// the test desktop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "tests/support/support.h"
#include "tests/support/zip_builder.h"

struct PackageLayout {
  // The bytes in front of the settings block, standing in for the stub.
  std::string stub = std::string(200, 'S');
  // Writes the configuration block (with its signature) into the stub
  // bytes, as the builder does; needed for the self-check.
  bool configInFile = true;
  bool stubCrc = false;
  bool endCheck = true;
  uint8_t options = 0;
  // The settings strings; none means no settings block.
  std::vector<std::string> settings;
  // The last string without its NUL, as only a damaged block has it.
  bool unterminated = false;
};

// A kind of call the platform can be made to fail: failNth(n) has the nth
// from now on fail (from 1), calls() counts those made since.
struct FailingCall {
  const char* name;
  void (*failNth)(int n);
  int (*calls)();
};
// Allocations, writes and reads.
extern const FailingCall FAILING_CALLS[3];

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a package of the entries and loads its configuration block.
  std::string MakePackage(const std::vector<support::ZipEntry>& entries, const PackageLayout& package = {});
  // Loads the configuration block of a package file into the stub's block.
  void LoadConfig(const std::string& package);
  // Start-up as WinMain does it, on the package: true when initialization
  // completed, false when a fatal error ended it.
  bool Start(const std::string& package);
  // One unzip run into folder (ASCII); the abort code.
  uint16_t Unzip(const std::string& folder, bool overwrite = false);
  // Texts of the message boxes shown so far.
  std::vector<std::string> BoxTexts();

  support::TempDir dir;
  std::string out;  // the usual unzip folder
};
