// The rule of names Windows cannot store: every kind of name it catches, at
// any level, and the names beside them it must let through.
#include <gtest/gtest.h>

#include "platform/common/windows_names.h"

using windows_names::Check;
using windows_names::Problem;

// Device names match in any case, with an extension or several ("con.txt.zip"), with spaces before
// the dot ("CON .txt"), with digits 0 to 9 after COM or LPT, and with the multi-byte digit forms
// listed here. In a path, the part reported is the single part that fails, not the whole name:
// "NUL/x.txt" reports "NUL", and "x/y:z.txt" reports "y:z.txt".
TEST(WindowsNames, EachKindAtAnyLevel) {
  struct Case {
    const char* name;
    Problem problem;
    const char* part;  // the part named
  };
  const Case cases[] = {
      {"aux.c", Problem::DEVICE_NAME, "aux.c"},
      {"src/con.h", Problem::DEVICE_NAME, "con.h"},
      {"NUL", Problem::DEVICE_NAME, "NUL"},
      {"nul.", Problem::DEVICE_NAME, "nul."},
      {"Con.H", Problem::DEVICE_NAME, "Con.H"},
      {"CON .txt", Problem::DEVICE_NAME, "CON .txt"},
      {"con.txt.zip", Problem::DEVICE_NAME, "con.txt.zip"},
      {"CONIN$", Problem::DEVICE_NAME, "CONIN$"},
      {"conout$.log", Problem::DEVICE_NAME, "conout$.log"},
      {"COM1", Problem::DEVICE_NAME, "COM1"},
      {"com0.txt", Problem::DEVICE_NAME, "com0.txt"},
      {"LPT9.log", Problem::DEVICE_NAME, "LPT9.log"},
      {"PRN", Problem::DEVICE_NAME, "PRN"},
      {"COM\xC2\xB9", Problem::DEVICE_NAME, "COM\xC2\xB9"},
      {"lpt\xC2\xB3.txt", Problem::DEVICE_NAME, "lpt\xC2\xB3.txt"},
      {"NUL/x.txt", Problem::DEVICE_NAME, "NUL"},
      {"a\\CON\\inside.txt", Problem::DEVICE_NAME, "CON"},
      {"what?.txt", Problem::RESERVED_CHARACTER, "what?.txt"},
      {"star*.txt", Problem::RESERVED_CHARACTER, "star*.txt"},
      {"quote\".txt", Problem::RESERVED_CHARACTER, "quote\".txt"},
      {"pipe|x.txt", Problem::RESERVED_CHARACTER, "pipe|x.txt"},
      {"lt<gt>.txt", Problem::RESERVED_CHARACTER, "lt<gt>.txt"},
      {"file.txt:stream", Problem::RESERVED_CHARACTER, "file.txt:stream"},
      {"x/y:z.txt", Problem::RESERVED_CHARACTER, "y:z.txt"},
      {"tab\there", Problem::CONTROL_CHARACTER, "tab\there"},
      {"dir./a.txt", Problem::TRAILING_DOT_OR_SPACE, "dir."},
      {"dir /a.txt", Problem::TRAILING_DOT_OR_SPACE, "dir "},
      {".. \\evil.txt", Problem::TRAILING_DOT_OR_SPACE, ".. "},
      {"name.", Problem::TRAILING_DOT_OR_SPACE, "name."},
  };
  // Checking the part as well as the kind catches a path that fails at the wrong level, for
  // example a whole path reported where only one folder name is at fault.
  for (const Case& c : cases) {
    std::string_view part;
    EXPECT_EQ(Check(c.name, &part), c.problem) << c.name;
    EXPECT_EQ(part, c.part) << c.name;
  }
}

// These names only look like device names or faulty ones: longer stems (COM10, CONIN,
// console.txt), a device name used only as an extension ("a.con"), "." as a whole part, a leading
// space, and a trailing slash.
TEST(WindowsNames, NamesThatOnlyLookLikeThem) {
  for (const char* name : {"console.txt", "auxiliary.c", "nul_ok", "COM10", "LPT", "com", "comx.txt", "CONIN",
                           "a.con", "x/aux_/y", "./a.txt", "a/./b", ".hidden", "a b.txt", " lead", "caf\xC3\xA9",
                           "\xE4\xB8\xAD\xE6\x96\x87/\xE6\x96\x87\xE4\xBB\xB6.txt", "COM\xC2\xB4", "dir/"}) {
    // The single-argument form is used here, so the out-parameter for the part may be left out.
    EXPECT_EQ(Check(name), Problem::NONE) << name;
  }
}
