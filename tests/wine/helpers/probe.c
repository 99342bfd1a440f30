/* A program for the Wine tests to start: appends its current folder and its
   command line to the file KORVEX_PROBE_LOG names. With the word "loadplant"
   on its command line it first loads CTL3DV2.DLL the ordinary way (from
   beside itself), which shows that a planted library would load if asked
   for so. With "resources FILE" it logs instead what a Windows user sees
   of FILE: its icon group, the description and version of its version
   resource, then its manifest. */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

static void Append(const wchar_t* log, const char* text, DWORD size) {
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD done;
  WriteFile(file, text, size, &done, NULL);
  CloseHandle(file);
}

static const wchar_t* VersionString(void* info, const wchar_t* name) {
  wchar_t query[128] = L"\\StringFileInfo\\040904B0\\";
  wcscat(query, name);
  wchar_t* value = NULL;
  UINT length = 0;
  return VerQueryValueW(info, query, (void**)&value, &length) && length > 0 ? value : L"";
}

static int Resources(const wchar_t* log, const wchar_t* path) {
  char text[8192];
  HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == NULL) return 1;
  int icon = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != NULL;  /* RT_GROUP_ICON */
  static char info[16384];
  wchar_t line[512] = L"";
  if (GetFileVersionInfoW(path, 0, sizeof info, info)) {
    swprintf(line, 512, L"%ls %ls", VersionString(info, L"FileDescription"), VersionString(info, L"ProductVersion"));
  }
  int n = snprintf(text, sizeof text, "icon %d\nversion ", icon);
  n += WideCharToMultiByte(CP_UTF8, 0, line, -1, text + n, (int)sizeof text - n, NULL, NULL) - 1;
  text[n++] = '\n';
  Append(log, text, (DWORD)n);
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  /* RT_MANIFEST */
  if (manifest != NULL) Append(log, LockResource(LoadResource(module, manifest)), SizeofResource(module, manifest));
  return 0;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR line, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  if (wcsstr(line, L"loadplant") != NULL) LoadLibraryW(L"CTL3DV2.DLL");
  wchar_t log[MAX_PATH];
  if (!GetEnvironmentVariableW(L"KORVEX_PROBE_LOG", log, MAX_PATH)) return 1;
  const wchar_t* resources = wcsstr(line, L"resources ");
  if (resources != NULL) return Resources(log, resources + 10);
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  wchar_t folder[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, folder);
  char text[4 * MAX_PATH + 8192];
  int n = WideCharToMultiByte(CP_UTF8, 0, folder, -1, text, sizeof text / 2, NULL, NULL);
  if (n <= 0) n = 1;
  text[n - 1] = '|';
  int m = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, text + n, (int)sizeof text - n - 1, NULL, NULL);
  if (m <= 0) m = 1;
  text[n + m - 1] = '\n';
  DWORD done;
  WriteFile(file, text, (DWORD)(n + m), &done, NULL);
  CloseHandle(file);
  return 0;
}
