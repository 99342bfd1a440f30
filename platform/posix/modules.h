// What the module calls offer the rest of the base host.
#pragma once

#include <string>

namespace host {

// The native path of the program's own file (or the one a test set).
const std::string& OwnModulePath();

}  // namespace host
