// The settings block: the strings a package carries for the stub, raw
// deflated, between the stub image and the archive.
//
// Its layout and limits are the package format's (base/format.h); the
// string the stub reads past is always empty here. All strings are stored
// in UTF-8, the stub's character set.
#pragma once

#include <string>

struct Settings {
  std::string folder;  // UTF-8, as given on the command line
  std::string command;
  std::string intro;
  std::string fifth;
  bool haveFifth = false;
};

// The stored block, or an empty string when the package needs none (all
// strings empty and no fifth string). Fails on a string the stub cannot
// take or a block over its limits.
std::string BuildSettingsBlock(const Settings& settings);
