// WinExec over CreateProcess, with WinExec's search order and result codes.
//
// The first word of the command line (double quotes group) is the program.
// A name with a folder part is taken as it stands; a bare name is looked for
// in the current folder, then in each folder of PATH; a name without an
// extension is tried with ".exe" and ".com". The program is started with
// its full path, so the system's own search (which would look beside the
// package first) never chooses another file. The command line is passed on
// whole. Success is 33; failure a DOS-style code below 32.
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/host.h"
#include "platform/win32/w32.h"
#include "platform/winapi.h"

namespace {

// System error codes of CreateProcess that WinExec reports differently.
constexpr unsigned long ERROR_FILE_NOT_FOUND_CODE = 2;
constexpr unsigned long ERROR_PATH_NOT_FOUND_CODE = 3;
constexpr unsigned long ERROR_ACCESS_DENIED_CODE = 5;
constexpr unsigned long ERROR_NOT_ENOUGH_MEMORY_CODE = 8;
constexpr unsigned long ERROR_OUTOFMEMORY_CODE = 14;
constexpr unsigned long ERROR_BAD_EXE_FORMAT_CODE = 193;

// The first word, and in *end where the rest of the line begins.
std::string FirstWord(const std::string& line, size_t* end = nullptr) {
  size_t i = line.find_first_not_of(" \t");
  if (end) *end = line.size();
  if (i == std::string::npos) return std::string();
  std::string word;
  bool quoted = false;
  for (; i < line.size(); i++) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      break;
    } else {
      word += c;
    }
  }
  if (end) *end = i;
  return word;
}

bool EndsWith(const std::string& text, const char* suffix) {
  size_t n = std::strlen(suffix);
  return text.size() >= n && lstrcmpi(text.c_str() + text.size() - n, suffix) == 0;
}

// cmd.exe, which runs batch files, cannot take a share (\\server\share\...)
// for its current folder: it says so and runs in the Windows folder. A batch
// file started from a share folder is run as "pushd FOLDER && call BATCH",
// pushd giving the share a drive letter for the batch's run (and popd taking
// it back), the batch named by its full path.
unsigned long StartBatchOnShare(const std::string& batch, const std::string& arguments, int show) {
  std::string folder = w32::CurrentDirectory();
  std::string line = "cmd.exe /d /s /c \"pushd \"" + folder + "\" && call \"" + batch + "\"" + arguments + " & popd\"";
  return w32::StartProgram(w32::SystemDirectory() + "\\cmd.exe", line, show);
}

bool OnShare(const std::string& folder) {
  return folder.size() > 2 && (folder[0] == '\\' || folder[0] == '/') && (folder[1] == '\\' || folder[1] == '/') &&
         folder[2] != '?' && folder[2] != '.';
}

bool HasFolder(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

bool HasExtension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  return dot != std::string::npos && name.find_first_of("\\/", dot) == std::string::npos;
}

// The file the program is, or "" when none is found.
std::string Find(const std::string& name) {
  std::vector<std::string> folders;
  if (HasFolder(name)) {
    folders.push_back(std::string());
  } else {
    folders.push_back(w32::CurrentDirectory() + "\\");
    for (const std::string& entry : w32::Environment()) {
      // Windows spells the name as it likes: "Path", "PATH" ...
      if (entry.size() < 5 || lstrcmpi(entry.substr(0, 5).c_str(), "PATH=") != 0) continue;
      std::string list = entry.substr(5);
      for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        if (!folder.empty()) folders.push_back(folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\");
        start = end + 1;
      }
    }
  }
  std::vector<std::string> names = {name};
  if (!HasExtension(name)) {
    names.push_back(name + ".exe");
    names.push_back(name + ".com");
  }
  for (const std::string& folder : folders) {
    for (const std::string& n : names) {
      if (w32::FileExists(folder + n)) return folder + n;
    }
  }
  return std::string();
}

UINT ResultOf(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND_CODE:
      return host::DOS_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND_CODE:
      return host::DOS_PATH_NOT_FOUND;
    case ERROR_ACCESS_DENIED_CODE:
      return host::DOS_ACCESS_DENIED;
    case ERROR_NOT_ENOUGH_MEMORY_CODE:
    case ERROR_OUTOFMEMORY_CODE:
      return host::DOS_OUT_OF_MEMORY;
    case ERROR_BAD_EXE_FORMAT_CODE:
      return host::DOS_BAD_FORMAT;
    default:
      return host::DOS_FILE_NOT_FOUND;
  }
}

}  // namespace

namespace {

UINT Start(const std::string& line, UINT show) {
  size_t rest = 0;
  std::string name = FirstWord(line, &rest);
  if (name.empty()) return 0;
  std::string program = Find(name);
  if (program.empty()) {
    bool inFolder = HasFolder(name);
    size_t slash = name.find_last_of("\\/");
    if (inFolder && slash != std::string::npos && slash > 0) {
      w32::FoundFile folder;
      if (w32::FindFile(name.substr(0, slash), &folder) != 0) return host::DOS_PATH_NOT_FOUND;
    }
    return host::DOS_FILE_NOT_FOUND;
  }
  bool batch = EndsWith(program, ".bat") || EndsWith(program, ".cmd");
  unsigned long error = batch && OnShare(w32::CurrentDirectory())
                            ? StartBatchOnShare(program, line.substr(rest), static_cast<int>(show))
                            : w32::StartProgram(program, line, static_cast<int>(show));
  return error == 0 ? host::WINEXEC_STARTED : ResultOf(error);
}

}  // namespace

UINT WinExec(LPCSTR commandLine, UINT show) {
  std::string line = host::Text(commandLine);
  UINT result = Start(line, show);
  host::NoteProgramStart(line.c_str(), result);
  return result;
}

// The after-unzip command starts at once and runs on its own, as every
// program the platform starts; the task does not wait for it here.
UINT WinExecSuccessor(LPCSTR commandLine) { return WinExec(commandLine, SW_SHOWNORMAL); }

namespace host {

// The platform's own windows show paths with backslashes.
std::string ShownText(const std::string& text) { return text; }

}  // namespace host
