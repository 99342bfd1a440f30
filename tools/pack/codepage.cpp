#include "tools/pack/codepage.h"

#include <iterator>

#include "platform/common/utf8.h"

namespace {

// Code page 437, bytes 0x80 to 0xFF, 32 to a line (below 0x80 it is ASCII).
// The last, 0xFF, is the no-break space.
constexpr char32_t OEM_HIGH[] =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(std::size(OEM_HIGH) == 128 + 1);

}  // namespace

bool DecodeUtf8(const std::string& text, std::u32string& out) {
  out.clear();
  for (size_t at = 0; at < text.size();) {
    uint32_t c = utf8::NextCharacter(text, at);
    if (c == utf8::INVALID) return false;
    out += static_cast<char32_t>(c);
  }
  return true;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) utf8::Append(out, c);
  return out;
}

char32_t OemToUnicode(uint8_t c) { return c < 0x80 ? c : OEM_HIGH[c - 0x80]; }
