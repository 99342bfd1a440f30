// Modules, libraries, WIN.INI and the Windows directory over kernel32.
//
// Libraries come from the system folder only (see w32::LoadSystemLibrary):
// the 3D-controls library a package asks for is never taken from beside the
// package, where anyone may have put one.
#include <string>

#include "platform/common/host.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

// A file another program holds open so that it cannot be replaced counts as
// loaded, as a running program's does: its entry is passed over with the
// in-use notice rather than failing once the user has said to replace it.
// It is known by this handle, whose file name is the path last found held.
char heldMarker;
HINSTANCE__* const HELD_FILE = reinterpret_cast<HINSTANCE__*>(&heldMarker);
std::string heldPath;

}  // namespace

HMODULE GetModuleHandle(LPCSTR path) {
  if (path == nullptr || *path == '\0') return nullptr;
  if (void* module = w32::LoadedModule(host::Text(path))) return static_cast<HMODULE>(module);
  if (!w32::HeldByAnother(host::Text(path))) return nullptr;
  heldPath = host::Text(path);
  return HELD_FILE;
}

// A path longer than the program's buffer would be cut into another file's
// name: it is given in its short form, as Windows gives one for a long path
// (the folders short, the file's own name kept where that fits, so that the
// dialog names the package as it is called). Where the volume keeps no
// short names and the path still does not fit, there is no name (the
// program then refuses to start, as it cannot read its own file).
int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size) {
  if (module == HELD_FILE) return host::CopyOut(heldPath, buffer, size);
  std::string name = w32::ModulePath(module);
  if (size <= 0 || name.size() < static_cast<size_t>(size)) return host::CopyOut(name, buffer, size);
  size_t slash = name.find_last_of("\\/");
  std::string folder = slash == std::string::npos ? std::string() : w32::ShortPath(name.substr(0, slash));
  std::string shortName = folder.empty() ? std::string() : folder + name.substr(slash);
  if (shortName.empty() || shortName.size() >= static_cast<size_t>(size)) shortName = w32::ShortPath(name);
  if (shortName.size() >= static_cast<size_t>(size)) shortName.clear();
  return host::CopyOut(shortName, buffer, size);
}

HINSTANCE LoadLibrary(LPCSTR name) {
  void* library = name ? w32::LoadSystemLibrary(host::Text(name)) : nullptr;
  if (library == nullptr) return reinterpret_cast<HINSTANCE>(uintptr_t{host::DOS_FILE_NOT_FOUND});
  return static_cast<HINSTANCE>(library);
}

FARPROC GetProcAddress(HINSTANCE library, LPCSTR entry) {
  if (reinterpret_cast<uintptr_t>(library) < 32 || entry == nullptr) return nullptr;
  return reinterpret_cast<FARPROC>(w32::ProcAddress(library, entry));
}

// The system's own WIN.INI mapping answers (on Windows NT and Wine, the
// registry behind it).
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
  if (section == nullptr || key == nullptr) return host::CopyOut(std::string(), buffer, size);
  std::string value = w32::ProfileString(host::Text(section), host::Text(key),
                                         host::Text(defaultValue ? defaultValue : ""));
  return host::CopyOut(std::string(value), buffer, size);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  std::string folder = std::string(w32::WindowsDirectory());
  if (buffer == nullptr || folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
  return static_cast<UINT>(host::CopyOut(folder, buffer, static_cast<int>(size)));
}
