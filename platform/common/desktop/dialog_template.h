// The Windows 3.x dialog template, as DialogBoxIndirect receives it.
//
// DLGTEMPLATE: DWORD style, BYTE item count, WORD x, y, cx, cy, then three
// strings: the menu, the window class and the caption. A menu or class
// string that starts with 0xFF is instead 0xFF and a 16-bit ordinal. With
// DS_SETFONT a WORD point size and the font's face name follow. Then, one per
// control, DLGITEMTEMPLATE: WORD x, y, cx, cy, WORD id, DWORD style, the
// class (one byte 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC ... when its high bit
// is set, else a class name string), the text (a string, or 0xFF and an
// ordinal), and a count byte followed by that many bytes of creation data.
// Numbers are little-endian; positions and sizes are in dialog units.
#pragma once

#include <string>
#include <vector>

#include "platform/winapi.h"

namespace desktop {

struct DialogItem {
  int x, y, cx, cy;
  int id;
  DWORD style;
  std::string className;  // upper case: "BUTTON", "EDIT", "STATIC", ...
  std::string text;
};

struct DialogTemplate {
  DWORD style;
  int x, y, cx, cy;
  std::string menu;
  std::string className;
  std::string caption;
  int pointSize;  // 0 without DS_SETFONT
  std::string font;
  std::vector<DialogItem> items;
};

// Reads a template. The block carries no length of its own, so the caller
// vouches for it; a template whose strings run past 64 KiB is refused.
bool ParseDialogTemplate(const void* block, DialogTemplate* result);

}  // namespace desktop
