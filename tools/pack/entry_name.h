// Entry names as the stub takes them.
//
// The stub's character set is UTF-8: it writes an entry to its unzip folder
// plus the stored name, with slashes and backslashes both taken as
// separators, and looks for an existing file under that same name. So a
// stored name must be UTF-8, short enough for the stub's target path, free
// of control characters and unable to leave the unzip folder. Entries whose
// name is not plain ASCII carry general-purpose flag bit 11, which tells
// every unzip program that the name is UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "base/format.h"

// Longest stored name in bytes: the longest target path the stub can write.
constexpr size_t MAX_NAME_LENGTH = MAX_PATH_LENGTH;

// Fails, naming `where`, unless the stub can take the stored (UTF-8) name.
// Folder entries end in "/". A colon is an ordinary character of a name
// (the Windows stub's own rule is windows_skips.h's).
void CheckStoredName(const std::string& utf8, const std::string& where);

// Longest target of a symbolic link the stub makes, in bytes.
constexpr size_t MAX_LINK_TARGET = 4095;

// Fails, naming `where`, unless the stub makes a link to `target`: 1 to
// 4095 bytes of UTF-8 without control characters (a link is made as
// stored, never followed, so where it points does not matter).
void CheckLinkTarget(const std::string& target, const std::string& where);

// The general-purpose flags a stored name needs: FLAG_UTF8 unless it is
// plain ASCII.
uint16_t NameFlags(const std::string& utf8);

// A code page 437 name (a ZIP input's name without bit 11) in UTF-8.
std::string Utf8FromCp437(const std::string& cp437);
