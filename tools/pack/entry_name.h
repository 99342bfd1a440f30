// Entry names as the stub takes them.
//
// The stub writes an entry to its unzip folder plus the stored name, with
// slashes and backslashes both taken as separators, through the ANSI form
// of the name; it looks for an existing file through the OEM form. So a
// stored name must be code page 437 with a code page 1252 form for every
// character, short enough for the stub's target path, and unable to leave
// the unzip folder.
#pragma once

#include <string>

// Longest stored name: the longest target path the stub can write.
constexpr size_t MAX_NAME_LENGTH = 260;

// Converts a name from the host's UTF-8 to code page 437 and checks it
// (CheckStoredName). `where` names the entry in messages.
std::string OemName(const std::string& utf8, const std::string& where);

// Fails, naming `where`, unless the stub can take the stored (OEM) name.
// Folder entries end in "/".
void CheckStoredName(const std::string& oem, const std::string& where);

// The stored name shown to the user: code page 437 read back to UTF-8.
std::string OemToUtf8(const std::string& oem);
