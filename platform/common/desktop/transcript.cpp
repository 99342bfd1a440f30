// The transcript file of the script front-end.
#include "platform/common/desktop/transcript.h"

#include <cerrno>
#include <cstring>

#include "platform/common/utf8.h"

namespace desktop {

Transcript::~Transcript() {
  if (ownsFile_ && file_ != nullptr) std::fclose(file_);
}

bool Transcript::Open(const char* path, std::string& why) {
  if (path == nullptr || *path == '\0') {
    file_ = stderr;
    ownsFile_ = false;
    return true;
  }
  // Lines end in \n on every host (a Windows text stream would add \r).
  file_ = std::fopen(path, "wb");
  if (file_ == nullptr) {
    why = std::string("cannot write the transcript ") + path + ": " + std::strerror(errno);
    return false;
  }
  ownsFile_ = true;
  return true;
}

void Transcript::Line(const std::string& line) {
  if (file_ == nullptr) return;
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

std::string Quote(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t at = 0; at < text.size();) {
    // Printable ASCII other than the quote and the backslash is taken as it
    // is, a run at a time: a status line per file passes through here.
    size_t run = at;
    while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7f && text[run] != '"' && text[run] != '\\') run++;
    if (run > at) {
      out.append(text, at, run - at);
      at = run;
      continue;
    }
    size_t start = at;
    char c = text[at];
    unsigned char u = static_cast<unsigned char>(c);
    // A byte that is not part of a UTF-8 character is written as \xHH, so
    // the transcript stays UTF-8.
    if (u >= 0x80 && utf8::NextCharacter(text, at) != utf8::INVALID) {
      out.append(text, start, at - start);
      continue;
    }
    at = start + 1;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x80) {
      static const char HEX[] = "0123456789abcdef";
      out += "\\x";
      out += HEX[u >> 4];
      out += HEX[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace desktop
