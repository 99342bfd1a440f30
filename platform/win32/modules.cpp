// Modules, libraries, WIN.INI and the Windows directory over kernel32.
//
// Libraries come from the system folder only (see w32::LoadSystemLibrary):
// the 3D-controls library a package asks for is never taken from beside the
// package, where anyone may have put one.
#include <cstring>
#include <string>

#include "platform/common/host.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

constexpr uintptr_t DOS_FILE_NOT_FOUND = 2;

// Copies text into the caller's buffer, cut to fit; the length copied.
int CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

HMODULE GetModuleHandle(LPCSTR path) {
  if (path == nullptr || *path == '\0') return nullptr;
  return static_cast<HMODULE>(w32::LoadedModule(host::Text(path)));
}

int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size) {
  return CopyOut(std::string(w32::ModulePath(module)), buffer, size);
}

HINSTANCE LoadLibrary(LPCSTR name) {
  void* library = name ? w32::LoadSystemLibrary(host::Text(name)) : nullptr;
  if (library == nullptr) return reinterpret_cast<HINSTANCE>(DOS_FILE_NOT_FOUND);
  return static_cast<HINSTANCE>(library);
}

FARPROC GetProcAddress(HINSTANCE library, LPCSTR entry) {
  if (reinterpret_cast<uintptr_t>(library) < 32 || entry == nullptr) return nullptr;
  return reinterpret_cast<FARPROC>(w32::ProcAddress(library, entry));
}

// The system's own WIN.INI mapping answers (on Windows NT and Wine, the
// registry behind it).
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
  if (section == nullptr || key == nullptr) return CopyOut(std::string(), buffer, size);
  std::string value = w32::ProfileString(host::Text(section), host::Text(key),
                                         host::Text(defaultValue ? defaultValue : ""));
  return CopyOut(std::string(value), buffer, size);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  std::string folder = std::string(w32::WindowsDirectory());
  if (buffer == nullptr || folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
  return static_cast<UINT>(CopyOut(folder, buffer, static_cast<int>(size)));
}
