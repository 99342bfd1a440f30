/*
 * Raises the builder's failures as PackError and words host strings for one-line messages.
 */
#include "tools/pack/fail.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/common/utf8.h"

void Fail(const std::string& what) { throw PackError(what); }

void FailAll(const std::vector<std::string>& problems) {
  std::string lines;
  for (const std::string& problem : problems) lines += problem + "\n";
  if (problems.size() > 1) lines += std::to_string(problems.size()) + " problems; nothing written\n";
  // Drops the last newline so main's split at newlines prints no empty line.
  lines.pop_back();
  Fail(lines);
}

std::string SystemReason() { return std::strerror(errno); }

std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t next = i;
    bool wellFormed = utf8::NextCharacter(text, next) != utf8::INVALID;
    // On a malformed sequence only its first byte is escaped and scanning resumes at the next
    // byte, so a valid character after it still prints as itself.
    if (!wellFormed || c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      i++;
      continue;
    }
    out.append(text, i, next - i);
    i = next;
  }
  return out;
}
