// What the module calls offer the rest of the base host.
#pragma once

#include <string>

namespace host {

// The native path of the program's own file (or the one a test set).
const std::string& OwnModulePath();
// A shorter path to the same file, for a program buffer the real path does
// not fit ("" when there is none).
const std::string& ShortOwnPath();

}  // namespace host
