// UTF-8 and UTF-16 for the thin layer's W calls. Included only by w32_*.cpp.
#pragma once

#include <string>

namespace w32 {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* wide);
// A path for the W file calls: backslashes, and the \\?\ form for a long
// absolute one so that no 260-character limit applies.
std::wstring WidePath(const std::string& utf8);

}  // namespace w32
