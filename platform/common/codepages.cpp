// Code page 437 (OEM) and code page 1252 (ANSI), and the conversions
// between them.
//
// Both tables are the published ones. A character that one page lacks is
// given its unaccented ASCII letter where it has one (1252 "À" becomes 437
// "A"), else "_". Conversions are byte for byte, so a string keeps its
// length and may be converted in place.
#include "platform/common/codepages.h"

#include <array>

#include "platform/winapi.h"

namespace {

// Bytes 0x80 to 0xFF; below 0x80 both pages are ASCII.
constexpr uint16_t OEM_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// 0xA0 to 0xFF are Latin-1 and need no table; 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D are undefined and stand for the C1 control of the same number.
constexpr uint16_t ANSI_80_9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The unaccented letter of U+00C0 to U+017F ('.' where there is none: Æ, ×,
// Þ, ß, Œ and the like have no single ASCII letter).
constexpr char BASE_LETTERS[] =
    "AAAAAA.CEEEEIIII"  // U+00C0
    "DNOOOOO.OUUUUY.."  // U+00D0
    "aaaaaa.ceeeeiiii"  // U+00E0
    "dnooooo.ouuuuy.y"  // U+00F0
    "AaAaAaCcCcCcCcDd"  // U+0100
    "DdEeEeEeEeEeGgGg"  // U+0110
    "GgGgHhHhIiIiIiIi"  // U+0120
    "Ii..JjKk.LlLlLlL"  // U+0130
    "lLlNnNnNnn..OoOo"  // U+0140
    "Oo..RrRrRrSsSsSs"  // U+0150
    "SsTtTtTtUuUuUuUu"  // U+0160
    "UuUuWwYyYZzZzZzs";  // U+0170

char BaseLetter(uint32_t c) {
  if (c < 0xC0 || c > 0x17F) return 0;
  char letter = BASE_LETTERS[c - 0xC0];
  return letter == '.' ? 0 : letter;
}

using ByteTable = std::array<unsigned char, 256>;

ByteTable MakeTable(uint32_t (*from)(unsigned char), unsigned char (*to)(uint32_t, unsigned char)) {
  ByteTable table{};
  for (int c = 0; c < 256; c++) table[c] = to(from(static_cast<unsigned char>(c)), '_');
  return table;
}

const ByteTable& OemToAnsiTable() {
  static const ByteTable table = MakeTable(host::UnicodeFromOem, host::AnsiFromUnicode);
  return table;
}

const ByteTable& AnsiToOemTable() {
  static const ByteTable table = MakeTable(host::UnicodeFromAnsi, host::OemFromUnicode);
  return table;
}

void Convert(const ByteTable& table, LPCSTR src, LPSTR dst) {
  if (!src || !dst) return;
  for (;; src++, dst++) {
    auto c = static_cast<unsigned char>(*src);
    *dst = static_cast<char>(table[c]);
    if (c == 0) break;
  }
}

}  // namespace

namespace host {

uint32_t UnicodeFromOem(unsigned char c) { return c < 0x80 ? c : OEM_HIGH[c - 0x80]; }

uint32_t UnicodeFromAnsi(unsigned char c) {
  if (c < 0x80 || c >= 0xA0) return c;
  return ANSI_80_9F[c - 0x80];
}

unsigned char OemFromUnicode(uint32_t c, unsigned char missing) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  for (int i = 0; i < 128; i++) {
    if (OEM_HIGH[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  char letter = BaseLetter(c);
  return letter ? static_cast<unsigned char>(letter) : missing;
}

unsigned char AnsiFromUnicode(uint32_t c, unsigned char missing) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (int i = 0; i < 32; i++) {
    if (ANSI_80_9F[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  char letter = BaseLetter(c);
  return letter ? static_cast<unsigned char>(letter) : missing;
}

unsigned char AnsiLower(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
  switch (c) {
    case 0x8A:  // Š
    case 0x8C:  // Œ
    case 0x8E:  // Ž
      return static_cast<unsigned char>(c + 0x10);
    case 0x9F:  // Ÿ
      return 0xFF;
    default:
      return c;
  }
}

}  // namespace host

void OemToAnsi(LPCSTR src, LPSTR dst) { Convert(OemToAnsiTable(), src, dst); }

void AnsiToOem(LPCSTR src, LPSTR dst) { Convert(AnsiToOemTable(), src, dst); }

void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT length) {
  if (!src || !dst) return;
  const ByteTable& table = OemToAnsiTable();
  for (UINT i = 0; i < length; i++) dst[i] = static_cast<char>(table[static_cast<unsigned char>(src[i])]);
}
