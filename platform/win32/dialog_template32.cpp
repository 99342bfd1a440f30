/*
 * Turns a Windows 3.x dialog template into the Win32 DLGTEMPLATE bytes. It parses the old
 * template, then appends the header, the optional font and each item in order through Writer,
 * which emits every field as little-endian words into the caller's vector.
 */
#include "platform/win32/dialog_template32.h"

#include <cstdlib>
#include <string>

#include "platform/common/desktop/dialog_template.h"
#include "platform/common/host.h"
#include "platform/common/utf8.h"

namespace host {

namespace {

// What a byte that is not UTF-8 becomes (the template's texts are ours, and
// UTF-8).
constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Writer {
  std::vector<uint8_t>* out;

  // Low byte first; only the low 16 bits of w are kept.
  void Word(unsigned w) {
    out->push_back(static_cast<uint8_t>(w & 0xFF));
    out->push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
  }
  void Dword(DWORD d) {
    Word(d & 0xFFFF);
    Word(d >> 16);
  }
  void AlignDword() {
    while (out->size() % 4 != 0) out->push_back(0);
  }
  // UTF-8 to UTF-16, the NUL included.
  void Text(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
      uint32_t code = utf8::NextCharacter(text, i);
      if (code == utf8::INVALID) code = REPLACEMENT_CHARACTER;
      // Above the BMP a code point becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
      // giving 0xD83D then 0xDE00.
      if (code >= 0x10000) {
        code -= 0x10000;
        Word(0xD800 + (code >> 10));
        Word(0xDC00 + (code & 0x3FF));
      } else {
        Word(code);
      }
    }
    Word(0);
  }
  // "" is none, "#n" an ordinal, anything else a name.
  void NameOrOrdinal(const std::string& ansi) {
    if (ansi.empty()) {
      Word(0);
    } else if (ansi[0] == '#') {
      Word(0xFFFF);
      // "#12" gives 0xFFFF then 12; digits that strtoul cannot parse give 0.
      Word(static_cast<unsigned>(std::strtoul(ansi.c_str() + 1, nullptr, 10)));
    } else {
      Text(host::Text(ansi.c_str()));
    }
  }
};

// The atoms of the predefined control classes; 0 for any other class.
unsigned ClassAtom(const std::string& name) {
  static const char* const NAMES[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  for (unsigned i = 0; i < 6; i++) {
    // The match is case-sensitive: "BUTTON" gives 0x80 and "COMBOBOX" 0x85, while "button" gets 0
    // and is written as a name.
    if (name == NAMES[i]) return 0x80 + i;
  }
  return 0;
}

}  // namespace

bool Win32DialogTemplate(const void* win3Template, const std::string& uiFont, std::vector<uint8_t>* result) {
  desktop::DialogTemplate t;
  if (!desktop::ParseDialogTemplate(win3Template, &t)) return false;
  // When parsing fails, the vector is left as the caller gave it.
  result->clear();
  Writer w{result};
  w.Dword(t.style);
  w.Dword(0);
  w.Word(static_cast<unsigned>(t.items.size()));
  w.Word(static_cast<unsigned>(t.x));
  w.Word(static_cast<unsigned>(t.y));
  w.Word(static_cast<unsigned>(t.cx));
  w.Word(static_cast<unsigned>(t.cy));
  w.NameOrOrdinal(t.menu);
  w.NameOrOrdinal(t.className);
  w.Text(host::Text(t.caption.c_str()));
  // Point size and face exist in the layout only when DS_SETFONT is set, so both are skipped
  // otherwise.
  if (t.style & DS_SETFONT) {
    w.Word(static_cast<unsigned>(t.pointSize));
    w.Text(uiFont.empty() ? host::Text(t.font.c_str()) : uiFont);
  }
  for (const desktop::DialogItem& item : t.items) {
    // Each item starts on a DWORD boundary, since the header and the previous item can end at any
    // even length.
    w.AlignDword();
    w.Dword(item.style);
    w.Dword(0);
    w.Word(static_cast<unsigned>(item.x));
    w.Word(static_cast<unsigned>(item.y));
    w.Word(static_cast<unsigned>(item.cx));
    w.Word(static_cast<unsigned>(item.cy));
    w.Word(static_cast<unsigned>(item.id));
    unsigned atom = ClassAtom(item.className);
    if (atom != 0) {
      w.Word(0xFFFF);
      w.Word(atom);
    } else {
      w.NameOrOrdinal(item.className);
    }
    w.NameOrOrdinal(item.text);
    w.Word(0);  // no creation data
  }
  return true;
}

}  // namespace host
