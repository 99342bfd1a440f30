// Files and the DOS services over their Win32 equivalents.
#include <windows.h>

#include <ctime>

#include "platform/common/dos_time.h"
#include "platform/win32/w32.h"
#include "platform/win32/w32_text.h"

namespace w32 {

namespace {

// The DOS error codes FindFile, MakeDir and ChangeDir return; 0 stands for success throughout.
constexpr int DOS_FILE_NOT_FOUND = 2;
constexpr int DOS_PATH_NOT_FOUND = 3;
constexpr int DOS_ACCESS_DENIED = 5;

// CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; turning it into nullptr lets
// callers test every handle from here against null alone.
void* Handle(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }

// Errors that mean the name or a folder on the way cannot be found map to the DOS path codes;
// every other error, sharing and locking included, falls to access denied.
int DosCode(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return DOS_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
      return DOS_PATH_NOT_FOUND;
    default:
      return DOS_ACCESS_DENIED;
  }
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call only measures the UTF-16 length; a failed conversion measures 0, which yields
  // an empty string.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  if (wide == nullptr || *wide == L'\0') return std::string();
  // With length -1 the count includes the terminator, so the buffer gets one extra character that
  // the resize below drops: "ab" measures 3 and ends as 2 bytes.
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  utf8.resize(n > 0 ? n - 1 : 0);
  return utf8;
}

std::wstring WidePath(const std::string& utf8) {
  std::wstring path = Wide(utf8);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  // Only a drive-letter absolute path gets the prefix, for example "C:\..." of 260 or more
  // characters; relative and "\\server" paths are passed as they are.
  if (path.size() >= MAX_PATH && path.size() > 2 && path[1] == L':' && path[2] == L'\\') path = L"\\\\?\\" + path;
  return path;
}

void* OpenFile(const std::string& path, Open mode, bool denyWrite) {
  // Open::Read and Open::Write select one right; any other mode opens for both.
  DWORD access = mode == Open::Read ? GENERIC_READ : mode == Open::Write ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  // Other openers may always read; denyWrite withholds FILE_SHARE_WRITE, so an open for writing
  // elsewhere fails while this handle lives.
  DWORD share = FILE_SHARE_READ | (denyWrite ? 0 : FILE_SHARE_WRITE);
  // OPEN_EXISTING never creates a file; a missing one gives nullptr.
  return Handle(CreateFileW(WidePath(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
}

void* NewFile(const std::string& path) {
  // CREATE_ALWAYS empties an existing file to length 0 instead of failing.
  return Handle(CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void* NewFileOnly(const std::string& path, bool* exists) {
  // CREATE_NEW fails when the name is taken; GetLastError is read at once, before any other call
  // can replace it. exists must point somewhere, and it is true only for that one failure.
  void* file = Handle(CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  *exists = file == nullptr && GetLastError() == ERROR_FILE_EXISTS;
  return file;
}

// Returns the byte count, 0 once the position is at or past the end, or -1 on failure; int64_t
// holds any DWORD count besides -1.
int64_t Read(void* file, void* buffer, uint32_t count) {
  DWORD done = 0;
  if (!ReadFile(static_cast<HANDLE>(file), buffer, count, &done, nullptr)) return -1;
  return done;
}

int64_t Write(void* file, const void* buffer, uint32_t count) {
  DWORD done = 0;
  if (!WriteFile(static_cast<HANDLE>(file), buffer, count, &done, nullptr)) return -1;
  return done;
}

int64_t Seek(void* file, int64_t offset, int origin) {
  static const DWORD METHODS[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  // The origin indexes METHODS, so 0, 1 and 2 mean from the start, the current position and the
  // end; anything else is refused before indexing.
  if (origin < 0 || origin > 2) return -1;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(static_cast<HANDLE>(file), distance, &position, METHODS[origin])) return -1;
  // The new position counted from the start of the file, whatever the origin.
  return position.QuadPart;
}

bool Close(void* file) { return CloseHandle(static_cast<HANDLE>(file)) != 0; }

// The allocation size: clusters the file holds past its end, so that writes
// up to it cannot meet a full disk. Wine 8 does not implement it.
Reservation Reserve(void* file, int64_t allocation) {
  FILE_ALLOCATION_INFO info;
  info.AllocationSize.QuadPart = allocation;
  if (SetFileInformationByHandle(static_cast<HANDLE>(file), FileAllocationInfo, &info, sizeof info)) {
    return Reservation::Made;
  }
  // Only no space or a file too large count as Refused; any other failure, a call the system does
  // not support included, is Unsupported, so a caller can tell a full disk from a missing feature.
  DWORD error = GetLastError();
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_FILE_TOO_LARGE
             ? Reservation::Refused
             : Reservation::Unsupported;
}

bool SetFileDosTime(void* file, uint16_t time, uint16_t date) {
  FILETIME local;
  FILETIME universal;
  // DOS times are local; they are turned into UTC before being stored, and either failing
  // conversion leaves the file untouched.
  if (!DosDateTimeToFileTime(date, time, &local)) return false;
  if (!LocalFileTimeToFileTime(&local, &universal)) return false;
  // Only the last-write time is set; the null creation and access times stay as they were.
  return SetFileTime(static_cast<HANDLE>(file), nullptr, nullptr, &universal) != 0;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "\\server" (a trailing separator allowed), not "\\?" or "\\.", which
// name the system's own namespaces.
bool IsServerOnly(const std::string& path) {
  // Traced: "\\srv" and "\\srv\" pass, "\\srv\share" fails at its third separator, and "\\\"
  // leaves end at 2 and fails.
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || path[2] == '?' || path[2] == '.') {
    return false;
  }
  size_t end = path.size() - (IsSeparator(path.back()) ? 1 : 0);
  for (size_t i = 2; i < end; i++) {
    if (IsSeparator(path[i])) return false;
  }
  return end > 2;
}

}  // namespace

// The path is taken literally: a name with wildcards matches nothing.
int FindFile(const std::string& path, FoundFile* found) {
  // Both slash kinds count as separators, as in IsServerOnly.
  if (path.find_first_of("*?") != std::string::npos) return DOS_FILE_NOT_FOUND;
  // A share's server is no file or folder the system can look at, yet it is
  // there for every share below it: as the first level of a folder on a
  // share it counts as a folder, never one to make.
  if (IsServerOnly(path)) {
    found->attribute = FILE_ATTRIBUTE_DIRECTORY;
    found->date = DOS_FIRST_DATE;
    found->time = DOS_FIRST_TIME;
    found->size = 0;
    return 0;
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return DosCode(GetLastError());
  // The DOS attribute bits are the low bits of the Win32 ones.
  found->attribute = static_cast<uint8_t>(data.dwFileAttributes & 0x37);
  FILETIME local;
  SYSTEMTIME parts;
  if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &parts)) {
    std::tm broken = {};
    broken.tm_year = parts.wYear - 1900;
    broken.tm_mon = parts.wMonth - 1;
    broken.tm_mday = parts.wDay;
    broken.tm_hour = parts.wHour;
    broken.tm_min = parts.wMinute;
    broken.tm_sec = parts.wSecond;
    DosDateTimeOfLocal(broken, found->date, found->time);
  } else {
    found->date = DOS_FIRST_DATE;
    found->time = DOS_FIRST_TIME;
  }
  // A file of 4 GiB or more reports 0xFFFFFFFF, since the DOS size has 32 bits.
  found->size = data.nFileSizeHigh != 0 ? 0xFFFFFFFFu : data.nFileSizeLow;
  return 0;
}

std::string ShortPath(const std::string& path) {
  std::wstring wide = WidePath(path);
  // The first call returns the size needed, terminator included; the second returns the length
  // without it, so a result at or above the buffer size means the name changed between the calls.
  DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (n == 0) return std::string();
  std::wstring shortPath(n, L'\0');
  n = GetShortPathNameW(wide.c_str(), shortPath.data(), n);
  if (n == 0 || n >= shortPath.size()) return std::string();
  shortPath.resize(n);
  // The "\\?\" that WidePath adds to a long drive path is taken off again; a "\\?\UNC\" prefix is
  // kept, as removing four characters would leave "UNC\".
  if (shortPath.rfind(L"\\\\?\\", 0) == 0 && shortPath.rfind(L"\\\\?\\UNC\\", 0) != 0) shortPath.erase(0, 4);
  return Utf8(shortPath.c_str());
}

int MakeDir(const std::string& path) {
  if (CreateDirectoryW(WidePath(path).c_str(), nullptr)) return 0;
  DWORD error = GetLastError();
  // Everything else, a name that exists already included, is reported as access denied.
  return error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME || error == ERROR_FILENAME_EXCED_RANGE
             ? DOS_PATH_NOT_FOUND
             : DOS_ACCESS_DENIED;
}

int ChangeDir(const std::string& path) {
  return SetCurrentDirectoryW(WidePath(path).c_str()) ? 0 : DOS_PATH_NOT_FOUND;
}

void SelectDisk(int drive) {
  // Drive 0 is A and 25 is Z; other numbers are ignored, as is a failed change.
  if (drive < 0 || drive >= 26) return;
  wchar_t root[3] = {static_cast<wchar_t>(L'A' + drive), L':', L'\0'};
  // A bare "X:" makes X the current drive at the folder the system remembers for it, not its root.
  SetCurrentDirectoryW(root);
}

}  // namespace w32
