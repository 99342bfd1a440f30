/*
 * Decodes, checks, encodes, escapes and measures UTF-8 text. NextCharacter is the decoder the
 * others step through: it moves its index past a well-formed character, or past the lead byte
 * alone when it returns INVALID, so a malformed byte is one character of its own everywhere. Cells
 * finds a character's terminal width in the sorted WIDE ranges, and TextCells and BytesInCells add
 * those widths along a string.
 */
#include "platform/common/utf8.h"

#include <algorithm>

namespace utf8 {

// Requires at < text.size(). Example: C3 A9 starts with c = 0x03 and, after one continuation byte,
// gives (0x03 << 6) | 0x29 = 0xE9.
uint32_t NextCharacter(std::string_view text, size_t& at) {
  auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int extra;
  uint32_t c;
  uint32_t least;  // the smallest character of that length: no overlong forms
  // 0xC0 and 0xC1 could lead only overlong two-byte forms, and a lead above 0xF4 only characters
  // past 0x10FFFF, so they are refused at once.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return INVALID;
  }
  size_t j = at;
  for (int k = 0; k < extra; k++, j++) {
    if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) return INVALID;
    c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
  }
  // E0 80 80 decodes to 0, below the three-byte least of 0x800, so it is refused, as are the
  // UTF-16 surrogates.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return INVALID;
  at = j;
  return c;
}

size_t PreviousStart(const std::string& text, size_t at) {
  if (at == 0) return 0;
  // At most three continuation bytes go before a lead byte; a stray one
  // counts as a character of its own, as NextCharacter takes it.
  for (size_t back = 1; back <= 4 && back <= at; back++) {
    size_t start = at - back;
    size_t next = start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
      NextCharacter(text, next);
      // Example: for C3 A9 and at 2, start 0 decodes to end at 2 and is returned; a lead whose
      // character ends elsewhere leaves the byte before at as a character of its own.
      return next == at ? start : at - 1;
    }
  }
  return at - 1;
}

// The byte count follows the magnitude: 0xE9 is below 0x800, so it becomes 0xC0 | 0x03 and 0x80 |
// 0x29, that is C3 A9.
void Append(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsWellFormed(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    // ASCII, most of every name, without a call per byte: the extraction
    // checks every entry's name.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      at++;
    } else if (NextCharacter(text, at) == INVALID) {
      return false;
    }
  }
  return true;
}

bool HasControl(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      at++;
    } else if (IsControl(NextCharacter(text, at))) {
      return true;
    }
  }
  return false;
}

std::string Escaped(std::string_view text, bool quoting) {
  static const char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // Printable ASCII is taken a run at a time: a status line per file
    // passes through here.
    size_t run = at;
    while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F &&
           !(quoting && (text[run] == '"' || text[run] == '\\'))) {
      run++;
    }
    if (run > at) {
      out.append(text, at, run - at);
      at = run;
      continue;
    }
    size_t start = at;
    uint32_t c = NextCharacter(text, at);
    // A quote or backslash gets here only when quoting, since the run above takes them otherwise.
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == INVALID || IsControl(c)) {
      // Each byte is written as \xNN; an invalid sequence covers only its lead byte, so the bytes
      // after it are looked at again.
      for (size_t i = start; i < at; i++) {
        auto byte = static_cast<unsigned char>(text[i]);
        out += "\\x";
        out += HEX[byte >> 4];
        out += HEX[byte & 15];
      }
    } else {
      out.append(text, start, at - start);
    }
  }
  return out;
}

namespace {

// The East Asian Wide and Fullwidth ranges of Unicode, and the emoji
// blocks, that terminals draw in two cells.
constexpr uint32_t WIDE[][2] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

}  // namespace

int Cells(uint32_t c) {
  // The first wide range starts at 0x1100, so everything below it is one cell without a search.
  if (c < 0x1100) return 1;
  // upper_bound finds the first range starting after c, so only the range before it can hold c;
  // 0x4E00 lands just after {0x4E00, 0x9FFF}, inside it, giving 2.
  auto after = std::upper_bound(std::begin(WIDE), std::end(WIDE), c,
                                [](uint32_t value, const uint32_t(&range)[2]) { return value < range[0]; });
  return after != std::begin(WIDE) && c <= (*(after - 1))[1] ? 2 : 1;
}

int TextCells(const std::string& text, size_t start, size_t length) {
  // A character that begins before end is counted whole, even where it runs past end.
  size_t end = length == std::string::npos ? text.size() : std::min(text.size(), start + length);
  int cells = 0;
  for (size_t at = start; at < end;) cells += Cells(NextCharacter(text, at));
  return cells;
}

size_t BytesInCells(const std::string& text, size_t start, int cells) {
  size_t at = start;
  while (at < text.size()) {
    size_t next = at;
    int width = Cells(NextCharacter(text, next));
    // Stops before the first character that does not fit: for "a" then a two-cell character with 2
    // cells, "a" leaves 1 and the next needs 2, so 1 byte is returned.
    if (width > cells) break;
    cells -= width;
    at = next;
  }
  return at - start;
}

}  // namespace utf8
