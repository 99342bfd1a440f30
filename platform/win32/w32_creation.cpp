// Creation below the unzip folder: no file or folder is made, and no file
// replaced, through a symbolic link, junction or mount point at any level
// below it, with no gap between the look and the creation.
//
// Win32 opens by path only, so each level is pinned instead: it is opened
// without following a reparse point, and its handle (which shares neither
// renaming nor deleting) is held while anything below it is made. A held
// folder cannot be renamed, removed or replaced, so the path that names it
// keeps naming it. Each opened level and each new file is checked by its
// handle: not a reparse point, and its final path the unzip folder's final
// path plus exactly the names asked for. The last check also catches what
// Wine does not report as a reparse point (a Unix symbolic link, which it
// follows): the final path then names the link's target. The held levels
// are reused from one file to the next while the path goes on through them.
//
// A file that is there already is replaced, never written into: its name is
// removed (read-only, hidden and system attributes cleared first, as
// Windows refuses to remove or replace such a file otherwise), then a new
// file is made where nothing may be. A hard link elsewhere keeps its content.
//
// Wine does not show a Unix link that leads nowhere at all, yet nothing can
// be made there: a creation that finds something where nothing is seen
// remembers the name, and IsLink, which the program asks again when a
// creation fails, then answers that it is a link.
#include <windows.h>

#include <vector>

#include "platform/win32/w32.h"
#include "platform/win32/w32_text.h"

namespace w32 {

namespace {

struct HeldLevel {
  std::wstring name;
  HANDLE handle;
};

struct CreationRoot {
  bool active = false;
  std::string text;  // as the program spells it
  std::wstring finalPath;  // from its handle, once it exists
  std::vector<HeldLevel> held;  // pinned levels below it, outermost first
  std::string unseen;  // where a creation last found something unseen
} root;

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);
  }
}

// The names below the root in `path`, or false when it is not below it.
// "." parts are dropped, as Windows drops them.
bool PartsBelowRoot(const std::string& path, std::vector<std::wstring>* parts) {
  if (!root.active) return false;
  size_t start = 0;
  if (!root.text.empty()) {
    bool endsInSeparator = root.text.back() == '\\' || root.text.back() == '/';
    if (path.compare(0, root.text.size(), root.text) != 0) return false;
    start = root.text.size();
    if (!endsInSeparator) {
      if (start >= path.size() || (path[start] != '\\' && path[start] != '/')) return false;
      start++;
    }
  }
  parts->clear();
  std::wstring rest = Wide(path.substr(start));
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find_first_of(L"\\/", at);
    if (end == std::wstring::npos) end = rest.size();
    std::wstring part = rest.substr(at, end - at);
    if (!part.empty() && part != L".") parts->push_back(part);
    at = end + 1;
  }
  return !parts->empty();
}

bool EnsureRootFinalPath() {
  if (!root.finalPath.empty()) return true;
  std::wstring folder = root.text.empty() ? std::wstring(L".") : WidePath(root.text);
  HANDLE h = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  root.finalPath = FinalPath(h);
  CloseHandle(h);
  return !root.finalPath.empty();
}

// The final path the first `count` parts must have.
std::wstring ExpectedPath(const std::vector<std::wstring>& parts, size_t count) {
  std::wstring path = root.finalPath;
  for (size_t i = 0; i < count; i++) {
    if (path.empty() || path.back() != L'\\') path += L'\\';
    path += parts[i];
  }
  return path;
}

// The path of the first `count` parts as the calls take it.
std::wstring CallPath(const std::vector<std::wstring>& parts, size_t count) {
  std::string text = root.text;
  for (size_t i = 0; i < count; i++) {
    if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
    text += Utf8(parts[i].c_str());
  }
  return WidePath(text);
}

// Whether the open object is what its name says: no reparse point, a folder
// or not as asked, and its final path the one expected.
bool IsPlain(HANDLE h, bool folder, const std::wstring& expected) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  if (((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return false;
  return SameName(FinalPath(h), expected);
}

void ReleaseFrom(size_t keep) {
  while (root.held.size() > keep) {
    CloseHandle(root.held.back().handle);
    root.held.pop_back();
  }
}

// Pins the first `count` parts, each a plain folder; false when one is not
// there or is not one.
bool PinLevels(const std::vector<std::wstring>& parts, size_t count) {
  if (!EnsureRootFinalPath()) return false;
  size_t keep = 0;
  while (keep < root.held.size() && keep < count && root.held[keep].name == parts[keep]) keep++;
  ReleaseFrom(keep);
  for (size_t i = keep; i < count; i++) {
    // Listing access counts for sharing, so the missing FILE_SHARE_DELETE
    // keeps others from renaming or removing the folder while it is held.
    HANDLE h = CreateFileW(CallPath(parts, i + 1).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (!IsPlain(h, true, ExpectedPath(parts, i + 1))) {
      CloseHandle(h);
      SetLastError(ERROR_CANT_ACCESS_FILE);
      return false;
    }
    root.held.push_back({parts[i], h});
  }
  return true;
}

// The extended disposition of Windows 10 1809, as documented (the
// toolchain's headers declare it only for programs that require that
// version): the flags word, and its class's number.
struct DispositionEx {
  DWORD flags;
};
constexpr auto DISPOSITION_EX_CLASS = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD DISPOSITION_DELETE = 0x01;
constexpr DWORD DISPOSITION_POSIX_SEMANTICS = 0x02;
constexpr DWORD DISPOSITION_IGNORE_READONLY = 0x10;

bool MarkDeleted(HANDLE h) {
  // Removes the name at once where Windows can (10 1809 and later); the
  // older call leaves it until every handle is closed.
  DispositionEx ex = {DISPOSITION_DELETE | DISPOSITION_POSIX_SEMANTICS | DISPOSITION_IGNORE_READONLY};
  if (SetFileInformationByHandle(h, DISPOSITION_EX_CLASS, &ex, sizeof ex)) return true;
  FILE_DISPOSITION_INFO plain = {TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &plain, sizeof plain) != 0;
}

bool Seen(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Removes the plain file `path` (the last of `parts`) by its handle.
bool RemoveName(const std::wstring& path, const std::vector<std::wstring>& parts) {
  HANDLE h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool removed = false;
  if (IsPlain(h, false, ExpectedPath(parts, parts.size()))) {
    FILE_BASIC_INFO basic;
    const DWORD KEEPING = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) && (basic.FileAttributes & KEEPING)) {
      // Zero times are left as they are.
      FILE_BASIC_INFO plain = {};
      plain.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      SetFileInformationByHandle(h, FileBasicInfo, &plain, sizeof plain);
    }
    removed = MarkDeleted(h);
  }
  CloseHandle(h);
  return removed;
}

HANDLE CreateNew(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

void SetCreationRoot(const std::string* folder) {
  ReleaseFrom(0);
  root.unseen.clear();
  root.finalPath.clear();
  root.active = folder != nullptr;
  root.text = folder ? *folder : std::string();
}

void* CreateBelowRoot(const std::string& path, bool replace, bool* below, bool* exists) {
  std::vector<std::wstring> parts;
  *exists = false;
  *below = PartsBelowRoot(path, &parts);
  if (!*below) return nullptr;
  if (!PinLevels(parts, parts.size() - 1)) return nullptr;
  std::wstring wide = CallPath(parts, parts.size());
  HANDLE h = CreateNew(wide);
  if (h == INVALID_HANDLE_VALUE && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
    if (!Seen(wide)) {
      root.unseen = path;
      return nullptr;
    }
    if (!replace) {
      *exists = true;
      return nullptr;
    }
    if (!RemoveName(wide, parts)) return nullptr;
    h = CreateNew(wide);
  }
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (!IsPlain(h, false, ExpectedPath(parts, parts.size()))) {
    // Made somewhere else after all: it goes again.
    MarkDeleted(h);
    CloseHandle(h);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return nullptr;
  }
  return h;
}

int MakeFolder(const std::string& path) {
  constexpr int DOS_PATH_NOT_FOUND = 3;
  constexpr int DOS_ACCESS_DENIED = 5;
  std::vector<std::wstring> parts;
  // The unzip folder itself, or one above it, is the user's choice.
  if (!PartsBelowRoot(path, &parts)) return MakeDir(path);
  if (!PinLevels(parts, parts.size() - 1)) return DOS_PATH_NOT_FOUND;
  std::wstring wide = CallPath(parts, parts.size());
  // The new folder's last level is never followed: a link there is "there".
  if (!CreateDirectoryW(wide.c_str(), nullptr)) {
    if (GetLastError() == ERROR_ALREADY_EXISTS && !Seen(wide)) root.unseen = path;
    return DOS_ACCESS_DENIED;
  }
  // Pinned and checked now, before anything goes in.
  return PinLevels(parts, parts.size()) ? 0 : DOS_ACCESS_DENIED;
}

bool IsLink(const std::string& path) {
  std::wstring wide = WidePath(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  std::vector<std::wstring> parts;
  if (!PartsBelowRoot(path, &parts) || !EnsureRootFinalPath()) return false;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool plain = IsPlain(h, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, ExpectedPath(parts, parts.size()));
    CloseHandle(h);
    return !plain;
  }
  // Nothing to be seen: a link only if a creation found one there.
  return path == root.unseen;
}

bool HeldByAnother(const std::string& path) {
  HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_WRITE_DATA | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace w32
