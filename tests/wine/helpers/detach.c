/* kxdetach PROGRAM [ARGUMENTS]: starts the rest of its command line as
   Explorer starts a program: no console and no standard handles (a new
   process group detached from any console, nothing inherited). Waits for
   it and ends with its exit status. */
#include <windows.h>

int wmain(void);

int wmain(void) {
  wchar_t* line = GetCommandLineW();
  /* Past its own name (quoted, or up to the first blank) and the blanks. */
  if (*line == L'"') {
    for (line++; *line && *line != L'"'; line++) {
    }
    if (*line) line++;
  } else {
    while (*line && *line != L' ' && *line != L'\t') line++;
  }
  while (*line == L' ' || *line == L'\t') line++;
  if (!*line) return 2;
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, NULL, NULL,
                      &startup, &process)) {
    return 3;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 4;
  GetExitCodeProcess(process.hProcess, &status);
  return (int)status;
}
