// The process, its modules and libraries, its environment, WIN.INI, and
// starting programs, over kernel32.
#include <windows.h>

#include <cstdio>

#include "platform/win32/w32.h"
#include "platform/win32/w32_text.h"

namespace w32 {

// A self-extractor is run from a downloads folder, where anyone may have
// left a DLL named like a system one. From here on every library, the
// system's own delay-loaded ones included, comes from the system folder.
void RestrictLibrarySearch() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The current folder is left out of the search for libraries as well.
  SetDllDirectoryW(L"");
}

std::string OwnModulePath() { return ModulePath(nullptr); }

void* OwnModule() { return GetModuleHandleW(nullptr); }

std::string ModulePath(void* module) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(static_cast<HMODULE>(module), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) {
      buffer.resize(n);
      return Utf8(buffer.c_str());
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A name without an extension would be looked for as a .dll; a trailing dot
// says it has none.
void* LoadedModule(const std::string& path) {
  std::wstring name = WidePath(path);
  size_t last = name.find_last_of(L"\\/:");
  size_t from = last == std::wstring::npos ? 0 : last + 1;
  if (name.find(L'.', from) == std::wstring::npos && name.rfind(L"\\\\?\\", 0) != 0) name += L'.';
  return GetModuleHandleW(name.c_str());
}

// A name with a folder in it is refused: the system folder is the only
// place a library may come from.
void* LoadSystemLibrary(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) return nullptr;
  return LoadLibraryExW(Wide(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void* ProcAddress(void* library, const std::string& entry) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), entry.c_str()));
}

std::vector<std::string> Environment() {
  std::vector<std::string> result;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return result;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    // Entries such as "=C:=C:\\" hold the current folder of each drive.
    if (*entry == L'=') continue;
    result.push_back(Utf8(entry));
  }
  FreeEnvironmentStringsW(block);
  return result;
}

std::string ProfileString(const std::string& section, const std::string& key, const std::string& fallback) {
  std::wstring buffer(4096, L'\0');
  DWORD n = GetProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(fallback).c_str(), buffer.data(),
                              static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return Utf8(buffer.c_str());
}

std::string WindowsDirectory() {
  wchar_t buffer[MAX_PATH + 1];
  UINT n = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return std::string();
  return Utf8(buffer);
}

std::string SystemDirectory() {
  wchar_t buffer[MAX_PATH + 1];
  UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return std::string();
  return Utf8(buffer);
}

std::string CurrentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(n, L'\0');
  n = GetCurrentDirectoryW(n, buffer.data());
  buffer.resize(n);
  return Utf8(buffer.c_str());
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

unsigned long StartProgram(const std::string& program, const std::string& commandLine, int show) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION process = {};
  std::wstring line = Wide(commandLine);
  if (!CreateProcessW(WidePath(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    DWORD error = GetLastError();
    return error == 0 ? ERROR_GEN_FAILURE : error;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

[[noreturn]] void ExitProcess(int code) {
  ::ExitProcess(static_cast<UINT>(code));
}

std::vector<std::string> CommandWords() {
  const wchar_t* p = GetCommandLineW();
  // The program's name: quoted, or up to the first blank; it has no escapes.
  if (*p == L'"') {
    for (p++; *p && *p != L'"'; p++) {
    }
    if (*p) p++;
  } else {
    while (*p && *p != L' ' && *p != L'\t') p++;
  }
  std::vector<std::string> words;
  for (;;) {
    while (*p == L' ' || *p == L'\t') p++;
    if (!*p) break;
    std::wstring word;
    bool quoted = false;
    while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
      size_t backslashes = 0;
      while (*p == L'\\') {
        backslashes++;
        p++;
      }
      if (*p == L'"') {
        // 2n backslashes and a quote: n backslashes, the quote groups;
        // 2n + 1: n backslashes and the quote itself.
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          word += L'"';
        } else if (quoted && p[1] == L'"') {
          // "" inside quotes stands for one quote.
          word += L'"';
          p++;
        } else {
          quoted = !quoted;
        }
        p++;
        continue;
      }
      word.append(backslashes, L'\\');
      if (*p && (quoted || (*p != L' ' && *p != L'\t'))) word += *p++;
    }
    words.push_back(Utf8(word.c_str()));
  }
  return words;
}

namespace {

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

bool AttachStartingConsole() {
  if (Usable(GetStdHandle(STD_OUTPUT_HANDLE)) || Usable(GetStdHandle(STD_ERROR_HANDLE))) return true;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (!Usable(console)) return false;
  SetStdHandle(STD_OUTPUT_HANDLE, console);
  SetStdHandle(STD_ERROR_HANDLE, console);
  return true;
}

void WriteStandard(bool error, const std::string& text) {
  HANDLE handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (!Usable(handle)) return;
  DWORD mode;
  DWORD done;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide = Wide(text);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
  } else {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  }
}

void SayOnConsole(const std::string& text) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD done;
  WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

}  // namespace w32
