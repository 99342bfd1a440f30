#include "tools/pack/fail.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void Fail(const std::string& what) { throw PackError(what); }

void FailAll(const std::vector<std::string>& problems) {
  std::string lines;
  for (const std::string& problem : problems) lines += problem + "\n";
  if (problems.size() > 1) lines += std::to_string(problems.size()) + " problems; nothing written\n";
  lines.pop_back();
  Fail(lines);
}

std::string SystemReason() { return std::strerror(errno); }

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; k++) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return n;
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = Utf8Length(text, i);
    if (n == 0 || c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      i++;
      continue;
    }
    out.append(text, i, n);
    i += n;
  }
  return out;
}
