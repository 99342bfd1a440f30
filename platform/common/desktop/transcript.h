// The transcript of the script front-end: one event a line, UTF-8.
#pragma once

#include <cstdio>
#include <string>

namespace desktop {

class Transcript {
 public:
  Transcript() = default;
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;
  ~Transcript();
  // Writes to the file at path (created or emptied), or to standard error
  // when path is null or empty. False with the reason when it cannot.
  bool Open(const char* path, std::string& why);
  // One line; flushed at once, so what happened is on disk even if the
  // program is killed.
  void Line(const std::string& line);
  // Where the lines go, for the last word (host.h).
  std::FILE* File() const { return file_; }

 private:
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
};

// A text in double quotes with \n, \" and \\ escaped, and other control
// characters (C0, DEL, C1) and bytes that are not UTF-8 as \xHH, so every
// event stays on one line and no terminal acts on one.
std::string Quote(const std::string& utf8);

}  // namespace desktop
