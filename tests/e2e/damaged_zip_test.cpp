// Damaged ZIP inputs: whatever korvex-pack accepts of them is a package that
// Info-ZIP tests clean and that the stub unzips exactly as Info-ZIP lists it.
#include <algorithm>
#include <filesystem>

#include "tests/e2e/e2e_fixture.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Every file under root, relative to it.
std::vector<std::string> Files(const std::string& root) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(root)) return names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) names.push_back(std::filesystem::relative(e.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(E2eTest, WhatKorvexPackAcceptsOfADamagedZipIsSound) {
  // A ZIP by Info-ZIP, then one byte changed at a time across all of it.
  ASSERT_EQ(support::Run({"/usr/bin/zip", "-q", "-r", dir / "input.zip", "."}, {}, input).exitCode, 0);
  const std::string zip = support::ReadFile(dir / "input.zip");
  int accepted = 0;
  int refused = 0;
  for (size_t at = 0; at < zip.size(); at += 37) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::string damaged = zip;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    support::WriteFile(dir / "damaged.zip", damaged);
    std::string package = dir / "package";
    std::remove(package.c_str());
    if (support::Run({support::PackProgram(), "--stub", Stub(), "-o", package, dir / "damaged.zip"}).exitCode != 0) {
      EXPECT_FALSE(support::FileExists(package));
      refused++;
      continue;
    }
    accepted++;
    support::ProcessResult test = support::Run({"/usr/bin/unzip", "-tq", package});
    EXPECT_EQ(test.exitCode, 0) << test.out << test.err;
    std::vector<std::string> listed;
    for (const std::string& name : Lines(support::Run({"/usr/bin/unzip", "-Z1", package}).out)) {
      if (!name.empty() && name.back() != '/') listed.push_back(name);
    }
    std::sort(listed.begin(), listed.end());
    std::filesystem::remove_all(out);
    RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"});
    std::string transcript;
    for (const std::string& line : r.transcript) transcript += line + "\n";
    EXPECT_TRUE(Has(r, "status \"" + std::to_string(listed.size()) + " file(s) unzipped successfully\""))
        << transcript << r.err;
    EXPECT_EQ(Files(out), listed);
  }
  // Both kinds occur, or the test shows nothing.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}
