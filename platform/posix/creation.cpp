// Creation relative to the unzip folder's descriptor, never through a
// symbolic link.
//
// The extractor looks at each level of a target before it makes anything
// (is it a link, is it there?), but another program may change a level
// between that look and the creation: rename a folder the run made and put
// a link in its place, say. So every file, folder or removal below the unzip
// folder (the creation folder, set by the program at the start of a run) is
// resolved afresh from a descriptor of that folder, opened once, at the
// moment it is made, and fails where a level is a link: the kernel's
// openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS does this in one
// call. Where the kernel lacks it (before Linux 5.6, or a sandbox that
// refuses it), each level is opened in turn from the folder's descriptor
// with O_NOFOLLOW: a few more system calls, the same outcome.
//
// The creation folder itself, and the folders above it, are the user's
// choice and may be reached through links: its descriptor is opened by its
// path, at the first creation below it (the run may have to make it first).
#include "platform/posix/creation.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/common/host.h"
#include "platform/posix/files.h"
#include "platform/winapi.h"

namespace {

struct CreationFolder {
  // What SetCreationPermissions set: DEFAULT_PERMISSIONS, or the bits.
  UINT permissions = DEFAULT_PERMISSIONS;
  // The target found missing (creation.h), forgotten at every creation.
  host::MissingTarget missing;
  bool set = false;
  // Native, without a trailing "/" ("/" itself stays); "" is the current
  // folder.
  std::string path;
  int fd = -1;  // opened at the first use below it
  // Whether openat2 resolves below it: -1 not yet known.
  int resolves = -1;
  // Which folder the last run's was, once opened: programs the package
  // brought are found there after the run (OpenInCreationFolder).
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

CreationFolder& Folder() {
  static CreationFolder folder;
  return folder;
}

// The part of native below the creation folder, or false.
bool Below(const std::string& native, std::string& relative) {
  const CreationFolder& c = Folder();
  if (!c.set || native.empty()) return false;
  if (c.path.empty()) {
    if (native[0] == '/') return false;
    relative = native;
    return true;
  }
  if (c.path == "/") {
    if (native.size() < 2 || native[0] != '/') return false;
    relative = native.substr(1);
    return true;
  }
  if (native.size() <= c.path.size() + 1 || native.compare(0, c.path.size(), c.path) != 0 ||
      native[c.path.size()] != '/') {
    return false;
  }
  relative = native.substr(c.path.size() + 1);
  return true;
}

long OpenAt2(int folder, const char* path, int flags, mode_t mode) {
  struct open_how how = {};
  how.flags = static_cast<unsigned long long>(flags);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  long fd;
  // EAGAIN: a rename elsewhere on the system raced the lookup; it is safe
  // to ask again.
  int tries = 0;
  do {
    fd = syscall(SYS_openat2, folder, path, &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || (errno == EAGAIN && ++tries < 8)));
  return fd;
}

// The creation folder's descriptor, -1 with errno set when it cannot be
// opened (it may not be made yet).
int FolderFd() {
  CreationFolder& c = Folder();
  if (c.fd >= 0) return c.fd;
  if (!c.set) {
    errno = ENOENT;
    return -1;
  }
  c.fd = open(c.path.empty() ? "." : c.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (c.fd >= 0 && fstat(c.fd, &st) == 0) {
    c.known = true;
    c.device = st.st_dev;
    c.inode = st.st_ino;
  }
  if (c.fd >= 0 && c.resolves < 0) {
    long probe = OpenAt2(c.fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    c.resolves = probe >= 0 ? 1 : 0;
    if (probe >= 0) close(static_cast<int>(probe));
  }
  return c.fd;
}

// Opens relative below the folder fd level by level, none of them a link.
int WalkOpen(int folder, const std::string& relative, int flags, mode_t mode) {
  int current = folder;
  size_t at = 0;
  for (;;) {
    size_t slash = relative.find('/', at);
    std::string part = relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (part == "..") {
      if (current != folder) close(current);
      errno = EXDEV;
      return -1;
    }
    if (slash == std::string::npos) {
      int fd = openat(current, part.empty() ? "." : part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
      int error = errno;
      if (current != folder) close(current);
      errno = error;
      return fd;
    }
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    // O_PATH with O_NOFOLLOW would open a link itself: O_DIRECTORY then
    // refuses it (ENOTDIR).
    int next = openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = errno;
    if (current != folder) close(current);
    if (next < 0) {
      errno = error;
      return -1;
    }
    current = next;
  }
}

int OpenBelow(const std::string& relative, int flags, mode_t mode) {
  int folder = FolderFd();
  if (folder < 0) return -1;
  if (Folder().resolves == 1) return static_cast<int>(OpenAt2(folder, relative.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
  return WalkOpen(folder, relative, flags, mode);
}

void SplitLast(const std::string& path, std::string& folder, std::string& name) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    folder.clear();
    name = path;
  } else {
    folder = path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

bool HasParentPart(const std::string& path) {
  for (size_t at = 0; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (path.compare(at, slash - at, "..") == 0) return true;
    at = slash + 1;
  }
  return false;
}

// Whether a path below the creation folder is spelled the one way: no
// empty, "." or ".." part.
bool PlainPath(const std::string& relative) {
  const char* p = relative.data();
  const size_t n = relative.size();
  size_t part = 0;
  for (size_t i = 0; i <= n; i++) {
    if (i < n && p[i] != '/') continue;
    size_t length = i - part;
    if (length == 0 || (p[part] == '.' && (length == 1 || (length == 2 && p[part + 1] == '.')))) return false;
    part = i + 1;
  }
  return true;
}

constexpr size_t NAME_WORDS = 4096;  // 262,144 bits, 32 KB

uint32_t Hash(uint32_t hash, const char* p, size_t length) {
  for (size_t i = 0; i < length; i++) hash = (hash ^ static_cast<unsigned char>(p[i])) * 16777619u;
  return hash;
}

}  // namespace

namespace host {

bool MissingTarget::BitInMade(const std::string& native, size_t& bit) const {
  // The latest first: most targets are in the folder made last.
  for (size_t i = made_.size(); i-- > 0;) {
    const std::string& folder = made_[i].path;
    const size_t at = folder.size() + 1;  // where the name starts
    if (native.size() <= at || native[at - 1] != '/' || std::memcmp(folder.data(), native.data(), at - 1) != 0) {
      continue;
    }
    const char* name = native.data() + at;
    const size_t length = native.size() - at;
    // Deeper down, or not a name: not a name just below any folder kept.
    if (std::memchr(name, '/', length) != nullptr) return false;
    if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return false;
    // Folder and name, so the same name in two folders has two bits.
    uint32_t hash = Hash(made_[i].hash, name, length);
    bit = (hash ^ (hash >> 16)) % (NAME_WORDS * 64);
    return true;
  }
  return false;
}

bool MissingTarget::Holds(const std::string& native) {
  if (!path_.empty() && path_ == native) return true;
  size_t bit;
  if (!BitInMade(native, bit) || (tried_[bit / 64] >> (bit % 64) & 1) != 0) return false;
  // Kept as found missing: the next questions about it (there are three
  // in a row) compare the path only.
  path_ = native;
  return true;
}

void MissingTarget::Making(const std::string& native, const std::string* relative) {
  path_.clear();
  if (made_.empty()) return;
  size_t bit;
  if (BitInMade(native, bit)) {
    uint64_t& word = tried_[bit / 64];
    uint64_t mask = uint64_t{1} << (bit % 64);
    if ((word & mask) == 0) setBits_++;
    word |= mask;
    return;
  }
  // Elsewhere, a plain path below the creation folder names another place;
  // another spelling could name one in made_.
  if (relative == nullptr || !PlainPath(*relative)) made_.clear();
}

void MissingTarget::MadeFolder(const std::string& native, const std::string* relative) {
  NoteFolder(native);
  if (relative == nullptr || !PlainPath(*relative)) {
    made_.clear();
    return;
  }
  if (tried_.empty()) tried_.assign(NAME_WORDS, 0);
  if (setBits_ >= NAME_WORDS * 64 / 16) {
    std::fill(tried_.begin(), tried_.end(), 0);
    setBits_ = 0;
    made_.clear();
  }
  if (made_.size() == KEPT_FOLDERS) made_.erase(made_.begin());
  made_.push_back({native, Hash(2166136261u, native.data(), native.size())});
}

}  // namespace host

// An empty or null folder is the current folder.
void SetCreationFolder(LPCSTR folder) {
  CreationFolder& c = Folder();
  // 0: the run is over, and the folder's descriptor is let go, its identity
  // kept (made in the run, it is there now).
  if (folder == nullptr && c.set) FolderFd();
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
  c.set = folder != nullptr;
  c.missing.ForgetNames();
  if (!c.set) return;
  host::ForgetFolderFacts();
  c.known = false;
  c.path = host::NativePath(folder);
  while (c.path.size() > 1 && c.path.back() == '/') c.path.pop_back();
  // Opened now when it is there already, so that a relative folder is the
  // one the run meant whatever the current folder becomes later; else at
  // the first creation below it, once the run has made it.
  FolderFd();
}

// The umask takes its share when the file or folder is made: the bits are
// never more open than asked, not even between creation and a chmod.
void SetCreationPermissions(UINT permissions) {
  Folder().permissions = permissions == DEFAULT_PERMISSIONS ? DEFAULT_PERMISSIONS : permissions & 0777;
}

int DosSetFolderPermissions(LPCSTR path, UINT permissions) {
  constexpr int PATH_NOT_FOUND = 3;
  constexpr int ACCESS_DENIED = 5;
  if (!path || !*path) return PATH_NOT_FOUND;
  // Opened as a folder, never through a link: what is there is changed, and
  // only when it is a folder.
  int fd = host::OpenNoLink(host::NativePath(path), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return errno == ENOENT ? PATH_NOT_FOUND : ACCESS_DENIED;
  int result = fchmod(fd, static_cast<mode_t>(permissions & 0777 & ~host::Umask()));
  close(fd);
  return result == 0 ? 0 : ACCESS_DENIED;
}

namespace host {

MissingTarget& Missing() { return Folder().missing; }

mode_t FilePermissions(mode_t usual) {
  const UINT permissions = Folder().permissions;
  return permissions == DEFAULT_PERMISSIONS ? usual : static_cast<mode_t>(permissions);
}

mode_t FolderPermissions() { return FilePermissions(0777); }

mode_t Umask() {
  // Read once: setting it back at once, as the only way to read it leaves
  // it changed for a moment, and one thread alone makes anything.
  static const mode_t mask = [] {
    mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mask;
}

int OpenNoLink(const std::string& native, int flags, mode_t mode) {
  std::string relative;
  bool below = Below(native, relative);
  if ((flags & O_CREAT) != 0) Folder().missing.Making(native, below ? &relative : nullptr);
  if (below) return OpenBelow(relative, flags, mode);
  return open(native.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

void NoteMaking(const std::string& native) {
  std::string relative;
  bool below = Below(native, relative);
  Folder().missing.Making(native, below ? &relative : nullptr);
}

int OpenFolderOf(const std::string& native, std::string& name) {
  std::string relative;
  std::string folder;
  if (Below(native, relative)) {
    SplitLast(relative, folder, name);
    return OpenBelow(folder.empty() ? "." : folder, O_PATH | O_DIRECTORY, 0);
  }
  SplitLast(native, folder, name);
  if (folder.empty() && !native.empty() && native[0] == '/') folder = "/";
  return open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int MakeFolderNoLink(const std::string& native) {
  std::string relative;
  if (!Below(native, relative)) {
    Folder().missing.Making(native, nullptr);
    return mkdir(native.c_str(), FolderPermissions());
  }
  Folder().missing.Making(native, &relative);
  std::string name;
  int folder = OpenFolderOf(native, name);
  if (folder < 0) return -1;
  int result = mkdirat(folder, name.c_str(), FolderPermissions());
  int error = errno;
  close(folder);
  if (result == 0) Folder().missing.MadeFolder(native, &relative);
  errno = error;
  return result;
}

int OpenInCreationFolder(const std::string& relative, int flags) {
  const CreationFolder& c = Folder();
  int here = -1;
  struct stat st;
  if (c.known && !relative.empty() && relative[0] != '/' && !HasParentPart(relative)) {
    here = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (here < 0 || fstat(here, &st) != 0 || st.st_dev != c.device || st.st_ino != c.inode) {
    if (here >= 0) close(here);
    errno = EXDEV;
    return -1;
  }
  int fd = c.resolves == 1 ? static_cast<int>(OpenAt2(here, relative.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0))
                           : WalkOpen(here, relative, flags, 0);
  int error = errno;
  close(here);
  errno = error;
  return fd;
}

}  // namespace host
