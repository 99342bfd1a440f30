// UTF-8, the character set of the host and of the stub, and code page 437,
// the character set of ZIP names without the UTF-8 flag.
#pragma once

#include <cstdint>
#include <string>

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF). Returns false when the text is not UTF-8.
bool DecodeUtf8(const std::string& text, std::u32string& out);
std::string EncodeUtf8(const std::u32string& text);

// The Unicode character that an OEM (code page 437) byte stands for.
char32_t OemToUnicode(uint8_t c);
