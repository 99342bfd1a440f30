// Symbolic links: made as stored, below the creation folder never through
// another link, and never followed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/common/host.h"
#include "platform/posix/creation.h"
#include "platform/posix/files.h"
#include "platform/winapi.h"

BOOL DosMakesLinks() { return TRUE; }

// The link is made by name in the folder reached without links; replacing
// removes the name first, as _lcreat replaces a file, so a link or file
// already there is never written through. Should another name take its
// place in between, it is removed in turn, a few times at most.
int DosMakeLink(LPCSTR path, LPCSTR target, BOOL replace) {
  constexpr int PATH_NOT_FOUND = 3;
  constexpr int ACCESS_DENIED = 5;
  if (!path || !*path || !target || !*target) return PATH_NOT_FOUND;
  std::string native = host::NativePath(path);
  host::NoteMaking(native);
  std::string name;
  int folder = host::OpenFolderOf(native, name);
  if (folder < 0) return errno == ENOENT || errno == ENOTDIR ? PATH_NOT_FOUND : ACCESS_DENIED;
  int result = ACCESS_DENIED;
  for (int tries = 0; tries < 3; tries++) {
    if (symlinkat(target, folder, name.c_str()) == 0) {
      result = 0;
      break;
    }
    if (errno != EEXIST) {
      result = errno == ENOENT || errno == ENOTDIR ? PATH_NOT_FOUND : ACCESS_DENIED;
      break;
    }
    struct stat st;
    if (!replace) {
      result = DOS_FILE_EXISTS;
      break;
    }
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) break;
    if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) break;
  }
  close(folder);
  return result;
}
