// The DOS services over their Win32 equivalents. Paths come in the OEM code
// page.
#include <string>

#include "platform/common/host.h"
#include "platform/common/windows_names.h"
#include "platform/win32/files.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

constexpr int DOS_FILE_NOT_FOUND = 2;
constexpr int DOS_PATH_NOT_FOUND = 3;

}  // namespace

int DosFindFirst(LPCSTR path, UINT attributes, DOSFINDDATA* result) {
  if (!path || !*path) return DOS_PATH_NOT_FOUND;
  w32::FoundFile found;
  int error = w32::FindFile(host::Text(path), &found);
  if (error != 0) return error;
  const BYTE special = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
  if ((found.attribute & special & ~attributes) != 0) return DOS_FILE_NOT_FOUND;
  if (result) host::FillFindData(path, found.attribute, found.date, found.time, found.size, result);
  return 0;
}

int DosMakeDir(LPCSTR path) {
  if (!path || !*path) return DOS_PATH_NOT_FOUND;
  return w32::MakeFolder(host::Text(path));
}

// Below the folder, nothing is made through a reparse point: each level is
// checked and held (w32_creation.cpp).
void SetCreationFolder(LPCSTR folder) {
  std::string text = folder ? host::Text(folder) : std::string();
  w32::SetCreationRoot(folder ? &text : nullptr);
}

BOOL DosIsLink(LPCSTR path) {
  if (!path || !*path) return FALSE;
  return w32::IsLink(host::Text(path)) ? TRUE : FALSE;
}

BOOL DosIsStorableName(LPCSTR name) {
  return name && windows_names::Check(name) == windows_names::Problem::NONE ? TRUE : FALSE;
}

// Windows files have no Unix permission bits.
void SetCreationPermissions(UINT) {}

int DosSetFolderPermissions(LPCSTR, UINT) { return 0; }

// Making links on Windows takes a privilege most users lack, and they behave
// unlike Unix links: link entries are passed over with a notice.
BOOL DosMakesLinks() { return FALSE; }

int DosMakeLink(LPCSTR, LPCSTR, BOOL) { return DOS_INVALID_FUNCTION; }

int DosChangeDir(LPCSTR path) {
  if (!path || !*path) return DOS_PATH_NOT_FOUND;
  return w32::ChangeDir(host::Text(path));
}

void DosSelectDisk(int drive) { w32::SelectDisk(drive); }

BOOL DosSetFileTime(HFILE file, WORD time, WORD date) {
  void* handle = host::SystemFileHandle(file);
  if (handle == nullptr) return FALSE;
  return w32::SetFileDosTime(handle, time, date) ? TRUE : FALSE;
}

// The process environment; a Windows installation always has TEMP.
LPSTR GetDOSEnvironment() {
  // Built once: the program keeps pointers into it.
  static std::string block = [] {
    std::string b;
    for (const std::string& entry : w32::Environment()) {
      std::string text = std::string(entry);
      if (text.empty()) continue;
      b += text;
      b += '\0';
    }
    b += '\0';
    return b;
  }();
  return block.data();
}
