// Reading the Windows 3.x dialog template (format in dialog_template.h).
#include "platform/common/desktop/dialog_template.h"

#include <cctype>

namespace desktop {

namespace {

// A template lives in one 16-bit segment: nothing in it lies further out.
constexpr size_t TEMPLATE_LIMIT = 0x10000;

// Cursor over the block: a read at or past TEMPLATE_LIMIT yields 0 and clears ok, which never
// turns true again, so parsing runs on harmlessly and the caller checks ok once.
struct Reader {
  const unsigned char* data;
  size_t pos = 0;
  bool ok = true;

  unsigned Byte() {
    if (pos >= TEMPLATE_LIMIT) {
      ok = false;
      return 0;
    }
    return data[pos++];
  }
  // Little-endian: the bytes 0x34 0x12 give 0x1234.
  unsigned Word() {
    unsigned lo = Byte();
    return lo | (Byte() << 8);
  }
  DWORD Dword() {
    DWORD lo = Word();
    return lo | (static_cast<DWORD>(Word()) << 16);
  }
  std::string String() {
    std::string s;
    // Ends at the zero byte or when a read fails, so an unterminated string stops at the limit
    // instead of looping.
    while (ok) {
      unsigned c = Byte();
      if (c == 0) break;
      s += static_cast<char>(c);
    }
    return s;
  }
  // A string, or 0xFF and an ordinal (shown as "#ordinal").
  std::string NameOrOrdinal() {
    // Peeks rather than calling Byte so that a first byte other than 0xFF is still there for
    // String; the bytes FF 05 00 give "#5".
    if (pos < TEMPLATE_LIMIT && data[pos] == 0xFF) {
      pos++;
      return "#" + std::to_string(Word());
    }
    return String();
  }
};

const char* PredefinedClass(unsigned byte) {
  switch (byte) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return nullptr;
  }
}

// Positions may be negative: 0xFFFF becomes -1.
int Signed16(unsigned v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace

bool ParseDialogTemplate(const void* block, DialogTemplate* result) {
  if (block == nullptr || result == nullptr) return false;
  Reader r{static_cast<const unsigned char*>(block)};
  DialogTemplate t;
  t.style = r.Dword();
  unsigned count = r.Byte();
  t.x = Signed16(r.Word());
  t.y = Signed16(r.Word());
  t.cx = Signed16(r.Word());
  t.cy = Signed16(r.Word());
  t.menu = r.NameOrOrdinal();
  t.className = r.NameOrOrdinal();
  t.caption = r.String();
  t.pointSize = 0;
  if (t.style & DS_SETFONT) {
    t.pointSize = static_cast<int>(r.Word());
    t.font = r.String();
  }
  // Stops early once the reader has failed, so a huge count cannot push failed items.
  for (unsigned i = 0; i < count && r.ok; i++) {
    DialogItem item;
    item.x = Signed16(r.Word());
    item.y = Signed16(r.Word());
    item.cx = Signed16(r.Word());
    item.cy = Signed16(r.Word());
    item.id = static_cast<int>(r.Word());
    item.style = r.Dword();
    unsigned first = r.Byte();
    // A set high bit means a one-byte class code; an unknown one such as 0x86 becomes "#134".
    if (first & 0x80) {
      const char* name = PredefinedClass(first);
      item.className = name != nullptr ? name : "#" + std::to_string(first);
    } else {
      // A zero first byte is itself the terminator, leaving an empty class name.
      if (first != 0) item.className = std::string(1, static_cast<char>(first)) + r.String();
      for (char& c : item.className) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    item.text = r.NameOrOrdinal();
    // Creation data is skipped, not kept.
    unsigned extra = r.Byte();
    for (unsigned k = 0; k < extra; k++) r.Byte();
    t.items.push_back(item);
  }
  // Any overrun discards everything, leaving *result unchanged.
  if (!r.ok) return false;
  *result = std::move(t);
  return true;
}

}  // namespace desktop
