// The transcript file of the script front-end.
#include "platform/common/desktop/transcript.h"

#include <cerrno>
#include <cstring>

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
  file_ = std::fopen(path, "w");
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

std::string Quote(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char HEX[] = "0123456789abcdef";
      out += "\\x";
      out += HEX[u >> 4];
      out += HEX[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace desktop
