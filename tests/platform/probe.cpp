// A program the platform tests start in a process of its own.
//   probe args OUTPUT [WORD...]  writes its words to OUTPUT, each ended by a
//                                NUL (written whole, then renamed into place)
//   probe env                    prints the DOS environment, one string a line
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/winapi.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "args") == 0) {
    std::string temporary = std::string(argv[2]) + ".part";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return 1;
    for (int i = 3; i < argc; i++) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, out);
    std::fclose(out);
    return std::rename(temporary.c_str(), argv[2]) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "env") == 0) {
    for (const char* s = GetDOSEnvironment(); *s; s += std::strlen(s) + 1) std::printf("%s\n", s);
    return 0;
  }
  return 2;
}
