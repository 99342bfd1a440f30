// A program for the end-to-end tests to start: it writes the folder it was
// started in and its arguments, one a line, to the file named by KXREC_OUT
// (written to a temporary name and renamed, so a reader never sees half).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("KXREC_OUT");
  if (!out) return 2;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 3;
  std::string text = std::string("cwd ") + cwd + "\n";
  for (int i = 1; i < argc; i++) text += std::string("arg ") + argv[i] + "\n";
  std::string temporary = std::string(out) + ".part";
  // Lines end in \n on Windows too.
  FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return 4;
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return std::rename(temporary.c_str(), out) == 0 ? 0 : 5;
}
