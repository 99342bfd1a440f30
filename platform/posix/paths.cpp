// Paths from the program to native paths: "\" becomes "/". The program's
// code pages are UTF-8 (codepages.h), so nothing else changes. Drive letters
// mean nothing here and are left as they are.
//
// The program learns its own path from GetModuleFileName and hands it back
// as it got it; a "\" that is part of one of its file names is no separator,
// so that path is recognised whole and mapped to the file.
//
// A path that is "~" or starts with "~/" (or "~\") starts at the home
// folder, as in a shell: that is how a Linux user types a folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/common/host.h"
#include "platform/posix/modules.h"
#include "platform/winapi.h"

namespace host {

std::string NativePath(const char* path) {
  if (!path) return std::string();
  std::string native = path;
  if (native == OwnModulePath()) return native;
  if (!ShortOwnPath().empty() && native == ShortOwnPath()) return OwnModulePath();
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  if (native == "~" || native.compare(0, 2, "~/") == 0) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      struct passwd* user = getpwuid(getuid());
      home = user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
    }
    if (*home != '\0') native = std::string(home) + native.substr(1);
  }
  return native;
}

std::string ShownText(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (c == '\\') c = '/';
  }
  const std::string backslash = OWN_NAME_BACKSLASH;
  for (size_t at = shown.find(backslash); at != std::string::npos; at = shown.find(backslash, at + 1)) {
    shown.replace(at, backslash.size(), "\\");
  }
  return shown;
}

}  // namespace host
