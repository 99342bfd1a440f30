// The settings block: the strings a package carries for the stub, raw
// deflated, between the stub image and the archive.
//
// Inflated, the block is NUL-terminated strings back to back: the unzip
// folder, the after-unzip command, one the stub reads past (always empty
// here), the intro text, and a fifth one when OPT_FIFTH_STRING is set. All
// are stored in UTF-8, the stub's character set.
#pragma once

#include <string>

struct Settings {
  std::string folder;  // UTF-8, as given on the command line
  std::string command;
  std::string intro;
  std::string fifth;
  bool haveFifth = false;
};

// What the stub's buffers and its reading of the block allow.
constexpr size_t MAX_FOLDER_LENGTH = 261;
constexpr size_t MAX_COMMAND_LENGTH = 99;
constexpr size_t MAX_INTRO_LENGTH = 513;
constexpr size_t MAX_SETTINGS_SIZE = 1000;  // stored, and inflated

// The stored block, or an empty string when the package needs none (all
// strings empty and no fifth string). Fails on a string the stub cannot
// take or a block over its limits.
std::string BuildSettingsBlock(const Settings& settings);
