// Placeholder of the terminal front-end, until it is written: it is never
// available, so a package run from a terminal without KORVEX_SCRIPT ends
// with a line saying how to run it unattended.
#include "platform/posix/desktop/front_end.h"

namespace desktop {

std::unique_ptr<FrontEnd> StartTerminalFrontEnd(std::string& why) {
  why = "the terminal desktop is not available in this build";
  return nullptr;
}

}  // namespace desktop
