// The DOS environment: the process environment as it is (UTF-8 is the
// program's code page here).
//
// A Windows installation always defines TEMP, and the extractor offers it
// as the unzip folder; a process that has none gets TEMP from TMPDIR, else
// /tmp. A TEMP that is set, even to nothing, is left as it is.
#include <cstdlib>
#include <string>

#include "platform/common/host.h"
#include "platform/winapi.h"

extern char** environ;

LPSTR GetDOSEnvironment() {
  // Built once: the program keeps pointers into it.
  static std::string block = [] {
    std::string b;
    bool hasTemp = false;
    for (char** entry = environ; entry && *entry; entry++) {
      std::string text = *entry;
      // An empty string would end the block early.
      if (text.empty()) continue;
      if (text.compare(0, 5, "TEMP=") == 0) hasTemp = true;
      b += text;
      b += '\0';
    }
    if (!hasTemp) {
      const char* tmpdir = std::getenv("TMPDIR");
      b += "TEMP=" + std::string(tmpdir && *tmpdir ? tmpdir : "/tmp");
      b += '\0';
    }
    b += '\0';
    return b;
  }();
  return block.data();
}
