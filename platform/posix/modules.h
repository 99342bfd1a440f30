// What the module calls offer the rest of the base host.
#pragma once

#include <string>

namespace host {

// The native path of the program's own file (or the one a test set).
const std::string& OwnModulePath();
// A new descriptor of the program's own file, for reading: the file the
// program runs from, opened once and kept (from /proc/self/exe, or where
// /proc is missing by the path it was started by), whatever its path names
// now; the file a test set is opened by its path. -1 when it cannot be had.
int OpenOwnFile();
// Another path to the same file, of at most 260 bytes, for a program
// buffer the real path does not fit or a path holding a backslash ("" when
// there is none). This host maps it back to the file.
const std::string& ShortOwnPath();
// The stand-in for a backslash in the program's own file name (U+F05C, a
// private-use character), shown as a backslash again.
inline constexpr char OWN_NAME_BACKSLASH[] = "\xEF\x81\x9C";

}  // namespace host
