// Loaded modules: the program's own file, the libraries mapped into it and
// the executables of other running programs.
//
// GetModuleHandle answers whether a file is one of those. The extractor then
// asks GetModuleFileName for the module's name and compares it with the path
// it asked about, without regard to case; a file has many names here (links,
// "..", backslashes for slashes), so a handle from GetModuleHandle
// remembers the name it was asked by and reports that one.
#include "platform/posix/modules.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/common/host.h"
#include "platform/common/hooks.h"
#include "platform/posix/creation.h"
#include "platform/winapi.h"

namespace {


// The names GetModuleHandle was asked by; a handle is the address of its
// name here, which no other handle of the platform can share.
std::deque<std::string>& ModuleNames() {
  static std::deque<std::string> names;
  return names;
}

std::string ReadLink(const char* path) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlink(path, buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

// Where /proc is not mounted (a minimal root or container), the path the
// program was started by, made absolute against the folder it started in.
std::string StartedAs() {
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (!started || !*started) return std::string();
  if (started[0] == '/') return started;
  std::vector<char> folder(4096);
  if (!getcwd(folder.data(), folder.size())) return std::string();
  return std::string(folder.data()) + "/" + started;
}

bool SameFile(const struct stat& a, const char* path) {
  struct stat b;
  return stat(path, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The files mapped into this process (its libraries), from /proc/self/maps:
// "address perms offset dev inode path".
bool IsMappedLibrary(const struct stat& file) {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return false;
  bool found = false;
  char line[4096 + 128];
  while (!found && std::fgets(line, sizeof line, maps)) {
    unsigned long long inode = 0;
    int pathStart = 0;
    if (std::sscanf(line, "%*s %*s %*s %*s %llu %n", &inode, &pathStart) < 1 || inode != file.st_ino) continue;
    char* path = line + pathStart;
    if (*path != '/') continue;
    path[std::strcspn(path, "\n")] = '\0';
    found = SameFile(file, path);
  }
  std::fclose(maps);
  return found;
}

// Scans every process whose executable we may look at. Only a file someone
// may execute can be one: the scan is skipped for the others, which keeps
// it off the path of ordinary data files.
bool IsRunningProgram(const struct stat& file) {
  if (!S_ISREG(file.st_mode) || (file.st_mode & 0111) == 0) return false;
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (!found) {
    struct dirent* entry = readdir(proc);
    if (!entry) break;
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    std::string exe = std::string("/proc/") + entry->d_name + "/exe";
    found = SameFile(file, exe.c_str());
  }
  closedir(proc);
  return found;
}

// A running program of a user whose processes we may not look at: the
// kernel refuses to open its file for writing (ETXTBSY). Only a file someone
// may execute is asked, and the open writes nothing.
bool IsBusyProgram(const std::string& native, const struct stat& file) {
  if (!S_ISREG(file.st_mode) || (file.st_mode & 0111) == 0) return false;
  int fd = open(native.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == ETXTBSY;
}

bool IsLoaded(const struct stat& file) {
  const std::string& own = host::OwnModulePath();
  if (!own.empty() && SameFile(file, own.c_str())) return true;
  if (const std::vector<std::string>* loaded = hooks::LoadedModules()) {
    for (const std::string& path : *loaded) {
      if (SameFile(file, path.c_str())) return true;
    }
    return false;
  }
  return IsMappedLibrary(file) || IsRunningProgram(file);
}

const std::string* NameOfHandle(HINSTANCE module) {
  for (const std::string& name : ModuleNames()) {
    if (reinterpret_cast<const void*>(&name) == static_cast<const void*>(module)) return &name;
  }
  return nullptr;
}

}  // namespace

namespace host {

const std::string& OwnModulePath() {
  if (const std::string* path = hooks::OwnModulePath()) return *path;
  static const std::string self = [] {
    std::string path = ReadLink("/proc/self/exe");
    return path.empty() ? StartedAs() : path;
  }();
  return self;
}

int OpenOwnFile() {
  if (const std::string* tested = hooks::OwnModulePath()) return open(tested->c_str(), O_RDONLY | O_CLOEXEC);
  static const int kept = [] {
    int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::string started = StartedAs();
      if (!started.empty()) fd = open(started.c_str(), O_RDONLY | O_CLOEXEC);
    }
    return fd;
  }();
  return kept < 0 ? -1 : fcntl(kept, F_DUPFD_CLOEXEC, 0);
}

}  // namespace host

HMODULE GetModuleHandle(LPCSTR path) {
  if (!path || !*path) return nullptr;
  // lstat first: when nothing is there, not even a link, that is kept for
  // the checks of the same target that follow (creation.h), and a target
  // known to be missing is not looked at.
  std::string native = host::NativePath(path);
  if (host::Missing().Holds(native)) return nullptr;
  struct stat file;
  if (lstat(native.c_str(), &file) != 0) {
    if (errno == ENOENT) host::Missing().Note(native);
    return nullptr;
  }
  bool link = S_ISLNK(file.st_mode);
  if (link && stat(native.c_str(), &file) != 0) return nullptr;
  if (!IsLoaded(file) && (link || !IsBusyProgram(native, file))) return nullptr;
  std::deque<std::string>& names = ModuleNames();
  for (std::string& name : names) {
    if (name == path) return reinterpret_cast<HMODULE>(&name);
  }
  names.emplace_back(path);
  return reinterpret_cast<HMODULE>(&names.back());
}

// Any other handle, the instance handle among them, is the program's own
// module.
namespace host {

// A path to the program's own file short enough for the program's buffer,
// as the platform gives a short name for a long path: the file's folder,
// held open, through /proc/self/fd, then the file's own name. The program
// takes a backslash for a separator, so one in the file's name becomes
// OWN_NAME_BACKSLASH (as other systems map characters their names cannot
// hold to private-use ones) and the dialog still names the package by its
// own name. The path works only in this process; paths.cpp maps it back.
const std::string& ShortOwnPath() {
  static std::string shortPath;
  static std::string madeFor;
  const std::string& own = OwnModulePath();
  if (madeFor == own) return shortPath;
  madeFor = own;
  shortPath.clear();
  size_t slash = own.find_last_of('/');
  if (slash == std::string::npos) return shortPath;
  std::string folder = slash == 0 ? "/" : own.substr(0, slash);
  int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return shortPath;
  shortPath = "/proc/self/fd/" + std::to_string(fd) + "/";
  std::string name;
  for (char c : own.substr(slash + 1)) {
    if (c == '\\') {
      name += OWN_NAME_BACKSLASH;
    } else {
      name += c;
    }
  }
  // A file name too long even for this is shown cut, marked with an
  // ellipsis: the path still stands for this file alone, as the host maps
  // it back, never for another file of the cut name.
  constexpr size_t ROOM = 260;
  const std::string ellipsis = "\xE2\x80\xA6";
  if (shortPath.size() + name.size() > ROOM) {
    size_t keep = ROOM - shortPath.size() - ellipsis.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) keep--;
    name = name.substr(0, keep) + ellipsis;
  }
  shortPath += name;
  return shortPath;
}

}  // namespace host

int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const std::string* name = NameOfHandle(module);
  std::string own;
  if (!name) {
    own = host::OwnModulePath();
    // A path longer than the buffer would be cut into another file's name.
    const std::string& shortPath = host::ShortOwnPath();
    bool unfit = own.size() >= static_cast<size_t>(size) || own.find('\\') != std::string::npos;
    if (unfit && !shortPath.empty() && shortPath.size() < static_cast<size_t>(size)) {
      own = shortPath;
    }
    name = &own;
  }
  return host::CopyOut(*name, buffer, size);
}
