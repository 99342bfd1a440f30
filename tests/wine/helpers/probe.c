/* A program for the Wine tests to start: appends its current folder and its
   command line to the file KORVEX_PROBE_LOG names. With the word "loadplant"
   on its command line it first loads CTL3DV2.DLL the ordinary way (from
   beside itself), which shows that a planted library would load if asked
   for so. */
#include <windows.h>
#include <wchar.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR line, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  if (wcsstr(line, L"loadplant") != NULL) LoadLibraryW(L"CTL3DV2.DLL");
  wchar_t log[MAX_PATH];
  if (!GetEnvironmentVariableW(L"KORVEX_PROBE_LOG", log, MAX_PATH)) return 1;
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
