// UTF-8, the program's character set on every host: characters of a byte
// string, and how many terminal cells each takes. Host-neutral: the stub's
// core, its hosts and korvex-pack all decode UTF-8 here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

// What NextCharacter gives for a byte that does not begin a well-formed
// sequence.
constexpr uint32_t INVALID = 0xFFFFFFFF;

// The character at text[at], advancing `at` past it; INVALID for a byte that
// does not begin a well-formed sequence (no overlong forms, no surrogates,
// nothing above U+10FFFF), and `at` then moves one byte.
uint32_t NextCharacter(std::string_view text, size_t& at);
// Where the character before `at` starts (0 at the start).
size_t PreviousStart(const std::string& text, size_t at);
void Append(std::string& out, uint32_t c);
// No overlong forms, no surrogates, nothing above U+10FFFF.
bool IsWellFormed(std::string_view text);

// A control character: C0 (below U+0020), DEL (U+007F) or C1 (U+0080 to
// U+009F). A terminal acts on one instead of showing it.
inline bool IsControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
// Whether text holds a control character.
bool HasControl(std::string_view text);
// The text with every control character, and every byte that is not part
// of a UTF-8 character, written as \xHH (a line feed as \n), byte by byte:
// what a terminal or a log may be given. With quoting, a double quote and a
// backslash are escaped as well (\" and \\), so that the text can stand
// between double quotes.
std::string Escaped(std::string_view text, bool quoting = false);

// Cells a character takes on a terminal: 2 for the wide East Asian ones and
// emoji, 1 otherwise. Kept here rather than asked of the locale, so the
// dialog's layout is the same whatever locale the package runs under.
int Cells(uint32_t c);
// Cells of text[start, start + length).
int TextCells(const std::string& text, size_t start = 0, size_t length = std::string::npos);
// The bytes from `start` that fit in `cells` cells, never splitting a
// character.
size_t BytesInCells(const std::string& text, size_t start, int cells);

}  // namespace utf8
