// The terminfo library's tigetnum, answered by the screen layer.
//
// The library's own tigetnum finds a name through its table of every
// capability name and their hashes (27 KB). The screen reads the
// capabilities it uses by their index; only the library itself asks for one
// by name, when it sets up a terminal (whether the description says the
// terminal speaks UTF-8, U8). So that call is sent here (the linker's
// --wrap=NAME sends every reference to NAME to __wrap_NAME), to a lookup over
// the standard numeric names and the description's own extended ones, and
// the table stays out of the stub.
#include "platform/posix/desktop/terminal_screen.h"

extern "C" {
int __wrap_tigetnum(const char* name);
}

int __wrap_tigetnum(const char* name) { return desktop::terminal::screen::NumberCapability(name); }
