// The last word of a program that has found itself damaged (FatalAppExit):
// the text written as the front-end in use would show a stop box, with
// nothing but the C library's plainest calls, from a record set at start.
// No allocation, no C++ library, no text of the program's but the one given.
#include <cstdio>

#include "platform/common/host.h"

namespace {

struct Record {
  host::PlainOutput kind;
  std::FILE* file;
};

Record record = {host::PlainOutput::Stderr, nullptr};

void Put(std::FILE* file, const char* text) { std::fputs(text, file); }

// Control characters escaped as utf8::Escaped does them, by hand; with
// quoting, as the transcript quotes a text.
void PutEscaped(std::FILE* file, const char* text, bool quoting) {
  static const char HEX[] = "0123456789abcdef";
  if (quoting) std::fputc('"', file);
  for (const char* p = text; *p != '\0'; p++) {
    auto c = static_cast<unsigned char>(*p);
    if (quoting && (c == '"' || c == '\\')) {
      std::fputc('\\', file);
      std::fputc(c, file);
    } else if (c == '\n') {
      Put(file, "\\n");
    } else if (c < 0x20 || c == 0x7F) {
      char escape[5] = {'\\', 'x', HEX[c >> 4], HEX[c & 15], '\0'};
      Put(file, escape);
    } else {
      std::fputc(c, file);
    }
  }
  if (quoting) std::fputc('"', file);
}

}  // namespace

namespace host {

void SetPlainOutput(PlainOutput kind, std::FILE* file) { record = {kind, file}; }

PlainOutput CurrentPlainOutput() { return record.kind; }

void WriteLastWord(const char* text) {
  std::FILE* file = record.file != nullptr ? record.file : stderr;
  switch (record.kind) {
    case PlainOutput::Transcript:
      Put(file, "box none 0x10 \"Korvex Self-Extractor\" ");
      PutEscaped(file, text, true);
      Put(file, " -> OK\nexit 1\n");
      break;
    case PlainOutput::Terminal:
      Put(file, "Korvex Self-Extractor: ");
      PutEscaped(file, text, false);
      Put(file, "\n");
      break;
    case PlainOutput::Stderr:
      PutEscaped(file, text, false);
      Put(file, "\n");
      break;
  }
  std::fflush(file);
}

void WriteStartFailure(const char* why) {
  Put(stderr, "Korvex Self-Extractor: ");
  PutEscaped(stderr, why, false);
  Put(stderr, "\n");
  std::fflush(stderr);
}

}  // namespace host
