// What the Windows stub would not unzip of a package: names Windows cannot
// store (platform/common/windows_names.h, the rule the stub itself applies),
// link entries, which it passes over, and names that differ only in case,
// which Windows takes for one file. korvex-pack lists them all for a
// Windows stub and refuses unless told --allow-skipped.
#pragma once

#include <string>
#include <vector>

struct PackedName {
  std::string name;  // as stored, UTF-8, "/" between parts; a folder ends in "/"
  bool isLink = false;
};

// One line for each name the Windows stub would pass over and each pair of
// names Windows would take for one, in the order of `names`.
std::vector<std::string> WindowsStubSkips(const std::vector<PackedName>& names);
