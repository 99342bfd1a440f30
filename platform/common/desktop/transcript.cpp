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

std::string Quote(const std::string& text) { return '"' + utf8::Escaped(text, true) + '"'; }

}  // namespace desktop
