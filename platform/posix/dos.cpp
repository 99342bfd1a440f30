// The DOS services: find first, make and change folder, select disk, and
// the date and time of an open file. Paths come in the OEM code page.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <string>

#include "platform/common/dos_time.h"
#include "platform/common/host.h"
#include "platform/posix/creation.h"
#include "platform/posix/files.h"
#include "platform/posix/local_time.h"
#include "platform/winapi.h"

namespace {

constexpr int DOS_FILE_NOT_FOUND = 2;
constexpr int DOS_PATH_NOT_FOUND = 3;
constexpr int DOS_ACCESS_DENIED = 5;

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// DOS tells a missing file (2) from a missing folder on the way to it (3).
// The folder found there is kept for the next target in it (creation.h).
int NotFoundCode(const std::string& native, int error) {
  if (error == ENOENT) {
    const std::string folder = FolderOf(native);
    if (host::Missing().HoldsFolder(folder)) return DOS_FILE_NOT_FOUND;
    if (!IsFolder(folder)) return DOS_PATH_NOT_FOUND;
    host::Missing().NoteFolder(folder);
    return DOS_FILE_NOT_FOUND;
  }
  if (error == EACCES) return DOS_ACCESS_DENIED;
  return DOS_PATH_NOT_FOUND;
}

// The attributes DOS would give the file: hidden for a name starting with
// ".", system for whatever is neither a file nor a folder (device, pipe,
// socket), read-only for what we may not write. Whether we may write costs a
// system call, made only when the caller asked for the attributes.
BYTE Attributes(const std::string& native, const struct stat& st, bool readOnly) {
  BYTE attributes = 0;
  std::string name = NamePart(native);
  if (S_ISDIR(st.st_mode)) {
    attributes |= DOS_ATTR_DIRECTORY;
  } else if (!S_ISREG(st.st_mode)) {
    attributes |= DOS_ATTR_SYSTEM;
  }
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= DOS_ATTR_HIDDEN;
  if (readOnly && access(native.c_str(), W_OK) != 0) attributes |= DOS_ATTR_READONLY;
  return attributes;
}

void DosDateTime(time_t t, WORD* date, WORD* time) {
  struct tm local;
  if (!localtime_r(&t, &local)) {
    *date = DOS_FIRST_DATE;
    *time = DOS_FIRST_TIME;
    return;
  }
  DosDateTimeOfLocal(local, *date, *time);
}

}  // namespace

// The path is taken literally: there are no wildcards to expand here.
int DosFindFirst(LPCSTR path, UINT attributes, DOSFINDDATA* result) {
  if (!path || !*path) return DOS_PATH_NOT_FOUND;
  std::string native = host::NativePath(path);
  if (host::Missing().Holds(native)) return NotFoundCode(native, ENOENT);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return NotFoundCode(native, errno);
  BYTE found = Attributes(native, st, result != nullptr);
  const BYTE special = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
  if ((found & special & ~attributes) != 0) return DOS_FILE_NOT_FOUND;
  if (result) {
    WORD date;
    WORD time;
    DosDateTime(st.st_mtime, &date, &time);
    DWORD size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX : static_cast<DWORD>(st.st_size);
    host::FillFindData(path, found, date, time, size, result);
  }
  return 0;
}

int DosMakeDir(LPCSTR path) {
  if (!path || !*path) return DOS_PATH_NOT_FOUND;
  std::string native = host::NativePath(path);
  if (host::MakeFolderNoLink(native) == 0) return 0;
  int error = errno;
  host::NoteFailureOf(native, error);
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP ? DOS_PATH_NOT_FOUND
                                                                                       : DOS_ACCESS_DENIED;
}

BOOL DosIsLink(LPCSTR path) {
  if (!path || !*path) return FALSE;
  std::string native = host::NativePath(path);
  if (host::Missing().Holds(native)) return FALSE;
  struct stat st;
  return lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A Linux file name is any bytes but "/" and NUL: every name the program
// lets through is stored as it is.
BOOL DosIsStorableName(LPCSTR) { return TRUE; }

int DosChangeDir(LPCSTR path) {
  if (!path || !*path) return DOS_PATH_NOT_FOUND;
  // A relative path kept as missing names another place now.
  host::Missing().ForgetAll();
  return chdir(host::NativePath(path).c_str()) == 0 ? 0 : DOS_PATH_NOT_FOUND;
}

// There are no drives here: the folder alone says where the files go.
void DosSelectDisk(int) {}

// Written-behind data goes out first, or the later write would change the
// time again. A date or time no calendar has (month 0, 25 o'clock ...) is
// refused rather than rolled over into another day.
BOOL DosSetFileTime(HFILE file, WORD time, WORD date) {
  int fd = host::FlushedDescriptor(file);
  if (fd < 0) return FALSE;
  struct tm local;
  if (!LocalOfDosDateTime(date, time, local)) return FALSE;
  time_t t = host::EpochOfLocalTime(local);
  if (t == static_cast<time_t>(-1)) return FALSE;
  struct timespec times[2];
  times[0].tv_sec = t;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return futimens(fd, times) == 0;
}
