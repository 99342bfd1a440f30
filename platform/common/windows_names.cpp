#include "platform/common/windows_names.h"

namespace windows_names {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `text` starts with `prefix`, letters compared without case.
bool StartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); i++) {
    if (Upper(text[i]) != prefix[i]) return false;
  }
  return true;
}

// COM and LPT take a digit, or one of the superscript digits ¹ ² ³ that
// Windows counts as digits (U+00B9, U+00B2, U+00B3 in UTF-8).
bool IsPortNumber(std::string_view rest) {
  if (rest.size() == 1) return rest[0] >= '0' && rest[0] <= '9';
  return rest.size() == 2 && rest[0] == '\xC2' && (rest[1] == '\xB9' || rest[1] == '\xB2' || rest[1] == '\xB3');
}

// A device name: what comes before the first dot, blanks at its end
// dropped, is one of the devices' names.
bool IsDeviceName(std::string_view part) {
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static const std::string_view NAMES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view name : NAMES) {
    if (base.size() == name.size() && StartsWith(base, name)) return true;
  }
  return (StartsWith(base, "COM") || StartsWith(base, "LPT")) && IsPortNumber(base.substr(3));
}

Problem CheckPart(std::string_view part) {
  for (char c : part) {
    if (static_cast<unsigned char>(c) < 0x20) return Problem::CONTROL_CHARACTER;
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return Problem::RESERVED_CHARACTER;
  }
  if (IsDeviceName(part)) return Problem::DEVICE_NAME;
  if (!part.empty() && part != "." && (part.back() == '.' || part.back() == ' ')) return Problem::TRAILING_DOT_OR_SPACE;
  return Problem::NONE;
}

}  // namespace

Problem Check(std::string_view name, std::string_view* part) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view p = name.substr(start, end - start);
    Problem problem = CheckPart(p);
    if (problem != Problem::NONE) {
      if (part) *part = p;
      return problem;
    }
    start = end + 1;
  }
  return Problem::NONE;
}

const char* Describe(Problem problem) {
  switch (problem) {
    case Problem::DEVICE_NAME:
      return "a device name";
    case Problem::RESERVED_CHARACTER:
      return "a character Windows refuses in names (< > : \" | ? *)";
    case Problem::CONTROL_CHARACTER:
      return "a control character";
    case Problem::TRAILING_DOT_OR_SPACE:
      return "a part ending in a dot or a blank, which Windows drops";
    case Problem::NONE:
      break;
  }
  return "nothing";
}

}  // namespace windows_names
