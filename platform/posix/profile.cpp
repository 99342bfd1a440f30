// The Windows directory and WIN.INI.
//
// There is no Windows directory here. Its stand-in is a per-user folder that
// may hold a WIN.INI: $XDG_CONFIG_HOME/korvex, else ~/.config/korvex. The
// host never creates the folder nor writes the file; the user may put a
// WIN.INI there, e.g. with an [extensions] zip= entry naming an archiver.
// The file is read as UTF-8, the program's code page here.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/files.h"
#include "platform/common/host.h"
#include "platform/winapi.h"

namespace {

std::string WindowsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative path.
  if (config && config[0] == '/') return std::string(config) + "/korvex";
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    struct passwd* user = getpwuid(getuid());
    home = user && user->pw_dir && *user->pw_dir ? user->pw_dir : "/tmp";
  }
  return std::string(home) + "/.config/korvex";
}

bool ReadWinIni(std::string& content) {
  std::string folder = WindowsFolder();
  for (const char* name : {"/WIN.INI", "/win.ini"}) {
    if (host::ReadWholeFile(folder + name, content)) return true;
  }
  return false;
}

std::string Trimmed(const std::string& s) {
  size_t start = s.find_first_not_of(" \t\r");
  if (start == std::string::npos) return std::string();
  size_t end = s.find_last_not_of(" \t\r");
  return s.substr(start, end - start + 1);
}

// The value of key in section (both without regard to case), the first one
// the file gives; false when there is none.
bool FindEntry(const std::string& content, const char* section, const char* key, std::string& value) {
  bool inSection = false;
  for (size_t start = 0; start < content.size();) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = Trimmed(content.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      std::string name = Trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = lstrcmpi(name.c_str(), section) == 0;
      continue;
    }
    size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos) continue;
    if (lstrcmpi(Trimmed(line.substr(0, equals)).c_str(), key) == 0) {
      value = Trimmed(line.substr(equals + 1));
      return true;
    }
  }
  return false;
}

}  // namespace

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  std::string folder = WindowsFolder();
  // Like the platform: the size needed, NUL included, when it does not fit.
  if (!buffer || folder.size() >= size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return static_cast<UINT>(folder.size() + 1);
  }
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

// A null section or key reads as absent: the default is given.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string value = defaultValue ? defaultValue : "";
  std::string content;
  if (section && key && ReadWinIni(content)) {
    FindEntry(content, section, key, value);
  }
  return host::CopyOut(value, buffer, size);
}
