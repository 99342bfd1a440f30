// WinExec: starting a program from a command line, never through a shell.
//
// The line is split into words as Windows programs split theirs: blanks
// separate words, double quotes group, and backslashes are literal except
// before a double quote, where 2n of them give n and a grouping quote, 2n+1
// give n and a literal quote. The first word is the program, the others its
// arguments, passed as they are (backslashes kept). A program named without
// a "/" is looked for as Windows looks for it: in the current folder first
// (the unzip folder, for the after-unzip command), then in each folder of
// PATH.
//
// Extraction gives files no execute bit, yet Windows starts any program
// file. So a file found relative to the current folder (one the package
// brought) that may be read but not run is started all the same when it is
// a program: a "#!" script through the interpreter its first line names (as
// the kernel would), a binary once it has been given the execute bit that
// its read bits allow. Any other file that cannot run is reported, as a
// shell's search would.
//
// Whether the program started is known before WinExec returns: the file to
// run is found first, and the child reports a failed exec through a
// close-on-exec pipe. The program is not waited for and leaves no zombie:
// an intermediate child starts it and ends at once, so the program belongs
// to init. It runs in a session of its own, with standard input from
// /dev/null, and, while the terminal desktop owns the screen, standard
// output and error to /dev/null as well.
//
// WinExecSuccessor starts the after-unzip command differently: in the
// package's own session, with its standard streams, held at a gate until
// the task ends (the dialog gone, the terminal given back); DosExit then
// opens the gate, waits for the program and ends with its status.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/host.h"
#include "platform/common/utf8.h"
#include "platform/posix/creation.h"
#include "platform/posix/files.h"
#include "platform/posix/modules.h"
#include "platform/winapi.h"

extern char** environ;

namespace {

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
// else the program in the current folder, then in each folder of PATH (an
// empty entry is the current folder too).
std::vector<std::string> Candidates(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> candidates = {"./" + program};
  size_t at = 0;
  for (;;) {
    size_t colon = folders.find(':', at);
    std::string folder = folders.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    candidates.push_back(folder.empty() ? "./" + program : folder + "/" + program);
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return candidates;
}

// What to execute: the file, and the words in front of the program's own
// arguments (argv[0], or a script's interpreter, its one optional argument
// and the script).
struct Launch {
  std::string file;
  std::vector<std::string> leading;
};

// The interpreter a "#!" line names, as the kernel reads the line: up to
// the first blank, then the rest of the line as one optional argument.
// False when the head is no such line.
bool ReadInterpreter(const char* head, ssize_t n, std::string& interpreter, std::string& argument, int& error) {
  if (n < 2 || head[0] != '#' || head[1] != '!') return false;
  std::string line(head + 2, static_cast<size_t>(n - 2));
  size_t end = line.find('\n');
  error = ENOEXEC;
  if (end == std::string::npos) return true;
  line.resize(end);
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return true;
  size_t blank = line.find_first_of(" \t", start);
  interpreter = line.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
  argument.clear();
  if (blank != std::string::npos) {
    size_t argStart = line.find_first_not_of(" \t", blank);
    size_t argEnd = line.find_last_not_of(" \t\r");
    if (argStart != std::string::npos && argEnd >= argStart) argument = line.substr(argStart, argEnd - argStart + 1);
  }
  // The kernel runs an interpreter it can run, a file of its own (it is
  // never looked for in PATH): one that cannot run is known now, while the
  // failure can still be reported, not when the program is started.
  struct stat st;
  if (stat(interpreter.c_str(), &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode) || access(interpreter.c_str(), X_OK) != 0) {
    error = EACCES;
  } else {
    error = 0;
  }
  return true;
}

// Whether the file, which may be run, is a "#!" script whose interpreter
// cannot run: that errno, else 0.
int InterpreterError(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  char head[256];
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  std::string interpreter;
  std::string argument;
  int error = 0;
  return ReadInterpreter(head, n, interpreter, argument, error) ? error : 0;
}

// A program file without the execute bit, found relative to the current
// folder: how to start it, or the errno that says why it cannot start. Only
// a file the package brought is started so, one that lies inside the unzip
// folder, which is the current folder, reached without a link: never a file
// outside it ("../victim/tool", a relative PATH entry leading out), which the
// package did not bring and whose bits are not ours to change.
int LaunchWithoutExecuteBit(const std::string& candidate, Launch& launch) {
  int fd = host::OpenInCreationFolder(candidate, O_RDONLY);
  if (fd < 0) return EACCES;
  struct stat st;
  char head[256];
  ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? read(fd, head, sizeof head) : -1;
  std::string interpreter;
  std::string argument;
  int error = 0;
  if (ReadInterpreter(head, n, interpreter, argument, error)) {
    close(fd);
    if (error != 0) return error;
    launch.file = interpreter;
    launch.leading = {interpreter};
    if (!argument.empty()) launch.leading.push_back(argument);
    launch.leading.push_back(candidate);
    return 0;
  }
  if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
    // Execute where reading is allowed: the file opened, never a link.
    mode_t mode = st.st_mode & 07777;
    int changed = fchmod(fd, mode | ((mode & 0444) >> 2));
    close(fd);
    if (changed != 0) return EACCES;
    launch.file = candidate;
    return 0;
  }
  close(fd);
  return ENOEXEC;
}

// Finds the file to run; 0, or the errno that tells best why none can run.
// As in a shell's search, a file we may not run is remembered while the
// search goes on; but never with the shell's fallback of running a file
// through sh.
int FindLaunch(const std::string& program, Launch& launch) {
  std::vector<std::string> candidates = Candidates(program);
  int remembered = 0;
  for (const std::string& candidate : candidates) {
    struct stat st;
    if (stat(candidate.c_str(), &st) != 0) {
      if (candidates.size() == 1) return errno;
      continue;
    }
    int error = 0;
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
      error = EACCES;
    } else if (access(candidate.c_str(), X_OK) == 0) {
      error = InterpreterError(candidate);
      if (error == 0) {
        launch.file = candidate;
        launch.leading = {program};
        return 0;
      }
    } else if (candidate[0] != '/') {
      launch.leading = {program};
      error = LaunchWithoutExecuteBit(candidate, launch);
      if (error == 0) return 0;
    } else {
      error = EACCES;
    }
    if (candidates.size() == 1) return error;
    if (remembered == 0) remembered = error;
  }
  return remembered != 0 ? remembered : ENOENT;
}

// In a child about to exec a program: every signal back to its default
// action and unblocked, and our own descriptors (the package, the terminal)
// kept ours.
void ResetForExec() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; signal++) sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

// In the started child, between fork and exec.
void PrepareChild(bool quietOutput) {
  setsid();
  ResetForExec();
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    if (quietOutput) {
      dup2(null, 1);
      dup2(null, 2);
    }
    if (null > 2) close(null);
  }
}

UINT ResultOfErrno(int error, const std::string& program) {
  switch (error) {
    case ENOENT: {
      size_t slash = program.find_last_of('/');
      if (slash == std::string::npos || slash == 0) return host::DOS_FILE_NOT_FOUND;
      struct stat st;
      bool folderExists = stat(program.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      return folderExists ? host::DOS_FILE_NOT_FOUND : host::DOS_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return host::DOS_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EISDIR:
      return host::DOS_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
      return host::DOS_BAD_FORMAT;
    case ENOMEM:
    case E2BIG:
    case EAGAIN:
      return host::DOS_OUT_OF_MEMORY;
    default:
      return host::DOS_FILE_NOT_FOUND;
  }
}

// The after-unzip command, started and held at its gate; 0 when none. Its
// report pipe carries the errno of an exec that failed after all.
struct Successor {
  pid_t pid = 0;
  int gate = -1;
  int report = -1;
};
Successor successor;

// In the after-unzip command's child: the package's session and streams;
// it waits for the gate to open (or the package to end) before it runs.
[[noreturn]] void RunSuccessorChild(int gate, int report, const Launch& launch, char* const* argv) {
  ResetForExec();
  char byte;
  while (read(gate, &byte, 1) < 0 && errno == EINTR) {
  }
  execve(launch.file.c_str(), argv, environ);
  int error = errno;
  std::string why = "Korvex Self-Extractor: cannot start " + utf8::Escaped(launch.file) + ": " + std::strerror(error) + "\n";
  (void)!write(STDERR_FILENO, why.data(), why.size());
  (void)!write(report, &error, sizeof error);
  _exit(127);
}

// A close-on-exec pipe between this process and a child forked after it:
// fork's result, or -1 with no pipe left open when either cannot be made.
pid_t ForkWithPipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
  }
  return child;
}

UINT Start(const char* commandLine, bool asSuccessor) {
  std::vector<std::string> words = SplitCommandLine(commandLine);
  if (words.empty()) return 0;
  std::string program = host::NativePath(words[0].c_str());
  if (program.empty()) return host::DOS_FILE_NOT_FOUND;
  Launch launch;
  int found = FindLaunch(program, launch);
  if (found != 0) return ResultOfErrno(found, program.find('/') != std::string::npos ? program : std::string());
  std::vector<std::string> arguments = launch.leading;
  // The package's own path reaches another program as the file's real
  // path (the short one works only in this process).
  for (size_t i = 1; i < words.size(); i++) {
    arguments.push_back(host::NativePath(words[i].c_str()) == host::OwnModulePath() ? host::OwnModulePath() : words[i]);
  }
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  if (asSuccessor) {
    if (successor.pid != 0) return host::DOS_OUT_OF_MEMORY;  // one successor only
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return host::DOS_OUT_OF_MEMORY;
    int gate[2];
    pid_t child = ForkWithPipe(gate);
    if (child < 0) {
      close(report[0]);
      close(report[1]);
      return host::DOS_OUT_OF_MEMORY;
    }
    if (child == 0) {
      close(gate[1]);
      close(report[0]);
      RunSuccessorChild(gate[0], report[1], launch, argv.data());
    }
    close(gate[0]);
    close(report[1]);
    successor.pid = child;
    successor.gate = gate[1];
    successor.report = report[0];
    return host::WINEXEC_STARTED;
  }

  bool quietOutput = host::TerminalDesktopActive();
  int report[2];
  pid_t middle = ForkWithPipe(report);
  if (middle < 0) return host::DOS_OUT_OF_MEMORY;
  if (middle == 0) {
    close(report[0]);
    pid_t child = fork();
    if (child == 0) {
      PrepareChild(quietOutput);
      execve(launch.file.c_str(), argv.data(), environ);
      int error = errno;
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
  if (n == 0) return host::WINEXEC_STARTED;
  if (n != static_cast<ssize_t>(sizeof error)) return host::DOS_FILE_NOT_FOUND;
  return ResultOfErrno(error, launch.file);
}

}  // namespace

// The show state has no meaning here.
UINT WinExec(LPCSTR commandLine, UINT) {
  // A program started may make or remove anything.
  host::Missing().ForgetAll();
  UINT result = Start(commandLine ? commandLine : "", false);
  host::NoteProgramStart(commandLine ? commandLine : "", result);
  return result;
}

UINT WinExecSuccessor(LPCSTR commandLine) {
  host::Missing().ForgetAll();
  UINT result = Start(commandLine ? commandLine : "", true);
  host::NoteProgramStart(commandLine ? commandLine : "", result);
  return result;
}

namespace host {

bool HasSuccessor() { return successor.pid != 0; }

int RunSuccessor() {
  // Like system(): the terminal's Ctrl+C and Ctrl+\ are the program's.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, nullptr);
  sigaction(SIGQUIT, &ignore, nullptr);
  close(successor.gate);
  int status = 0;
  while (waitpid(successor.pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  successor.pid = 0;
  // A command found able to run that still could not be started (its file
  // changed since) is the package's failure, as one found unable to run.
  int error = 0;
  ssize_t n;
  do {
    n = read(successor.report, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(successor.report);
  if (n == static_cast<ssize_t>(sizeof error)) return 1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}

}  // namespace host
