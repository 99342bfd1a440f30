// Names that Windows cannot store as files of exactly that name.
//
// Windows takes some names for devices wherever they stand in a path and
// whatever extension follows (CON, aux.c, nul.txt, "CON .txt", COM1, LPT¹),
// refuses the characters < > : " | ? * and control characters (a colon
// would name a drive or an alternate data stream), and drops dots and blanks
// at the end of a name, so that "a." and "a" are one file. An entry with
// such a name would write to a device, end the run, or land elsewhere than
// its name says; the Windows host passes it over with the unsafe-name notice.
//
// Host-neutral: the Win32 host's check of entry names (DosIsStorableName)
// and korvex-pack's list of what the Windows stub would pass over use this
// one rule.
#pragma once

#include <string_view>

namespace windows_names {

enum class Problem {
  NONE,
  DEVICE_NAME,  // CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 (and ¹ ² ³)
  RESERVED_CHARACTER,  // < > : " | ? *
  CONTROL_CHARACTER,  // 0x01 to 0x1F
  TRAILING_DOT_OR_SPACE,  // a part ending in "." or " " (but "." itself)
};

// The first problem of a relative name, its parts separated by "/" or "\",
// and the part that has it.
Problem Check(std::string_view name, std::string_view* part = nullptr);

// What the problem is, in a few words ("a device name").
const char* Describe(Problem problem);

}  // namespace windows_names
