// What the module calls offer the rest of the base host.
#pragma once

#include <string>

namespace host {

// The native path of the program's own file (or the one a test set).
const std::string& OwnModulePath();
// Another path to the same file, for a program buffer the real path does
// not fit or a path holding a backslash ("" when there is none).
const std::string& ShortOwnPath();
// The stand-in for a backslash in the program's own file name (U+F05C, a
// private-use character), shown as a backslash again.
inline constexpr char OWN_NAME_BACKSLASH[] = "\xEF\x81\x9C";

}  // namespace host
