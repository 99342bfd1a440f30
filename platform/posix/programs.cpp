// WinExec: starting a program from a command line, never through a shell.
//
// The line is split into words as Windows programs split theirs: blanks
// separate words, double quotes group, and backslashes are literal except
// before a double quote, where 2n of them give n and a grouping quote, 2n+1
// give n and a literal quote. The first word is the program (a path;
// searched for in PATH when it holds no "/"), the others its arguments,
// passed as they are (backslashes kept).
//
// Whether the program started is known before WinExec returns: the child
// reports a failed exec through a close-on-exec pipe. The program is not
// waited for and leaves no zombie: an intermediate child starts it and ends
// at once, so the program belongs to init. It runs in a session of its own,
// with standard input from /dev/null, and, while the terminal desktop owns
// the screen, standard output and error to /dev/null as well.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common/host.h"
#include "platform/posix/modules.h"
#include "platform/winapi.h"

extern char** environ;

namespace {

constexpr UINT STARTED = 33;
constexpr UINT DOS_FILE_NOT_FOUND = 2;
constexpr UINT DOS_PATH_NOT_FOUND = 3;
constexpr UINT DOS_ACCESS_DENIED = 5;
constexpr UINT DOS_OUT_OF_MEMORY = 8;
constexpr UINT DOS_BAD_FORMAT = 11;

std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> words;
  const char* p = line;
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    std::string word;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        size_t backslashes = 0;
        while (*p == '\\') {
          backslashes++;
          p++;
        }
        if (*p == '"') {
          word.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            word += '"';
            p++;
          }
        } else {
          word.append(backslashes, '\\');
        }
      } else if (*p == '"') {
        quoted = !quoted;
        p++;
      } else {
        word += *p++;
      }
    }
    words.push_back(word);
  }
  return words;
}

// The files to try, in order: the program itself when its name holds a "/",
// else the program in each folder of PATH (an empty entry is the current
// folder).
std::vector<std::string> Candidates(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> candidates;
  size_t at = 0;
  for (;;) {
    size_t colon = folders.find(':', at);
    std::string folder = folders.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    candidates.push_back(folder.empty() ? program : folder + "/" + program);
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return candidates;
}

// In the started child, between fork and exec.
void PrepareChild(bool quietOutput) {
  setsid();
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; signal++) sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    if (quietOutput) {
      dup2(null, 1);
      dup2(null, 2);
    }
    if (null > 2) close(null);
  }
  // Our own descriptors (the package, the terminal) stay ours.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

// Tries each candidate; returns the errno that tells best why none ran. As
// in a shell's search, a file we may not run is remembered while the search
// goes on, and a file found that cannot run (not a program, no memory) ends
// it; but never with the shell's fallback of running a script through sh.
int ExecCandidates(const std::vector<std::string>& candidates, char* const* argv) {
  bool denied = false;
  for (const std::string& candidate : candidates) {
    execve(candidate.c_str(), argv, environ);
    int error = errno;
    if (candidates.size() == 1) return error;
    if (error == EACCES) {
      denied = true;
    } else if (error != ENOENT && error != ENOTDIR) {
      return error;
    }
  }
  return denied ? EACCES : ENOENT;
}

UINT ResultOfErrno(int error, const std::string& program) {
  switch (error) {
    case ENOENT: {
      size_t slash = program.find_last_of('/');
      if (slash == std::string::npos || slash == 0) return DOS_FILE_NOT_FOUND;
      struct stat st;
      bool folderExists = stat(program.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      return folderExists ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return DOS_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EISDIR:
      return DOS_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
      return DOS_BAD_FORMAT;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return DOS_OUT_OF_MEMORY;
    default:
      return DOS_FILE_NOT_FOUND;
  }
}

UINT Start(const char* commandLine) {
  std::vector<std::string> words = SplitCommandLine(commandLine);
  if (words.empty()) return 0;
  std::string program = host::NativePath(words[0].c_str());
  if (program.empty()) return DOS_FILE_NOT_FOUND;
  std::vector<std::string> arguments;
  arguments.push_back(program);
  for (size_t i = 1; i < words.size(); i++) arguments.push_back(words[i]);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> candidates = Candidates(program);
  bool quietOutput = host::TerminalDesktopActive();

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return DOS_OUT_OF_MEMORY;
  pid_t middle = fork();
  if (middle < 0) {
    close(report[0]);
    close(report[1]);
    return DOS_OUT_OF_MEMORY;
  }
  if (middle == 0) {
    close(report[0]);
    pid_t child = fork();
    if (child == 0) {
      PrepareChild(quietOutput);
      int error = ExecCandidates(candidates, argv.data());
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    }
    if (child < 0) {
      int error = errno;
      (void)!write(report[1], &error, sizeof error);
    }
    _exit(0);
  }
  close(report[1]);
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == 0) return STARTED;
  if (n != static_cast<ssize_t>(sizeof error)) return DOS_FILE_NOT_FOUND;
  return ResultOfErrno(error, candidates.size() == 1 ? candidates[0] : std::string());
}

}  // namespace

// The show state has no meaning here.
UINT WinExec(LPCSTR commandLine, UINT) {
  UINT result = Start(commandLine ? commandLine : "");
  host::NoteProgramStart(commandLine ? commandLine : "", result);
  return result;
}
