// The Windows 3.x dialog template turned into the Win32 one that
// DialogBoxIndirect takes.
//
// Win32's DLGTEMPLATE widens the item count to a WORD, adds an extended
// style to the dialog and to each item, spells every string in UTF-16 (a
// missing menu or class is a single 0 word, an ordinal 0xFFFF and the
// number), gives each item its predefined class as 0xFFFF and the class
// atom, and aligns each item on a DWORD. Texts are ANSI in the program and
// UTF-16 here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// false when the Windows 3.x template cannot be read. A template that names
// a font gets `uiFont` in its place when that is not "" (the system's UI
// font, whose links reach every script a name may hold), at the template's
// point size; the template itself is left as it is.
bool Win32DialogTemplate(const void* win3Template, const std::string& uiFont, std::vector<uint8_t>* result);

}  // namespace host
