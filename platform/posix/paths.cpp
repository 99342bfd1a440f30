// Paths from the program to native paths: "\" becomes "/". The program's
// code pages are UTF-8 (codepages.h), so nothing else changes. Drive letters
// mean nothing here and are left as they are.
//
// The program learns its own path from GetModuleFileName and hands it back
// as it got it; a "\" that is part of one of its file names is no separator,
// so that path is recognised whole and mapped to the file.
#include <string>

#include "platform/common/host.h"
#include "platform/posix/modules.h"
#include "platform/winapi.h"

namespace host {

std::string NativePath(const char* path) {
  if (!path) return std::string();
  std::string native = path;
  if (native == OwnModulePath()) return native;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace host
