/*
 * Helpers shared by the tests: temporary folders removed on destruction, whole-file reads and
 * writes, running a program in a child process with its output captured, running the packer, and
 * seeded test data. Run starts each program; Pack builds on it, and Run in turn uses a TempDir to
 * hold the child's standard output and error as files, read back once the child has ended. The
 * generators are deterministic, so a test can produce the same bytes again to compare them with
 * what was unzipped.
 */
#include "tests/support/support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace support {

// A marker value in Run's env map that means "remove this variable" rather than set it; it is
// matched by content, so a variable can never be set to exactly these bytes.
const char* const UNSET = "\x7f(unset)";

std::string PackProgram() { return std::string(KORVEX_BUILD_DIR) + "/korvex-pack"; }
std::string StubProgram() { return std::string(KORVEX_BUILD_DIR) + "/korvex-sfx"; }

// The folder goes under TMPDIR when that is set and not empty, and under /tmp otherwise; mkdtemp
// rewrites the six X's in place, which is why a writable, NUL-ended copy is passed.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvex-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

// Every failure is collected in ec and never thrown, because a destructor that throws while the
// stack is unwinding ends the program.
TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Directories reached through a symlink are skipped, because chmod would follow the link and
    // change the target.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

// Opens in binary mode so bytes arrive unchanged; a file that cannot be opened throws instead of
// returning an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Missing parent folders are made first, so tests can write "input/sub/x" in one call; an existing
// file is truncated, and a failed open or write throws.
void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Uses lstat, so a symlink counts as existing even when its target is missing.
bool FileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Returns the full st_mode, with the file type bits included, or 0 when the path is absent.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Returns an empty string when the path is not a symlink or cannot be read.
std::string LinkTarget(const std::string& path) {
  std::error_code ec;
  return std::filesystem::read_symlink(path, ec).string();
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

// Turns every slash into a backslash, so "/tmp/a/b" becomes "\tmp\a\b".
std::string DosPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

namespace {

// Reads until end of file; EINTR retries the read, and any other error ends the loop, keeping
// whatever was read so far.
std::string Drain(int fd) {
  std::string out;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return out;
}

}  // namespace

// The child's output goes to files rather than pipes, so a child that writes a lot never blocks on
// a full pipe while the parent waits for it to end.
ProcessResult Run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                  const std::string& cwd) {
  TempDir capture;
  std::string outPath = capture / "out";
  std::string errPath = capture / "err";
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard input comes from /dev/null, so a child that reads input gets end of file at once
    // instead of waiting.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A child must not find a terminal of ours: it would pick the terminal
    // desktop.
    setsid();
    for (const auto& [name, value] : env) {
      if (value == UNSET) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    // A failed chdir exits with 126 and a failed exec with 127; a program that itself exits with
    // one of these codes looks the same to the caller.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does no PATH search, so argv[0] must be a path to the program.
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProcessResult result;
  // A child ended by a signal gives -1, which no exit status can equal; the tests rely on this to
  // tell a signal apart from an exit.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  int fd = open(outPath.c_str(), O_RDONLY);
  result.out = Drain(fd);
  close(fd);
  fd = open(errPath.c_str(), O_RDONLY);
  result.err = Drain(fd);
  close(fd);
  return result;
}

// When run as root, the command is prefixed with setpriv so it runs as user and group 65534 with
// no extra groups; otherwise argv is returned unchanged.
std::vector<std::string> Unprivileged(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  std::vector<std::string> dropped{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  dropped.insert(dropped.end(), argv.begin(), argv.end());
  return dropped;
}

void OpenToAll(const std::string& folder) { chmod(folder.c_str(), 0777); }

// Options go before "-o PACKAGE INPUT". A packer failure is recorded as a non-fatal test failure,
// with its standard error, and the path is returned either way.
std::string Pack(const std::vector<std::string>& options, const std::string& package, const std::string& input) {
  std::vector<std::string> argv = {PackProgram()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-o", package, input});
  ProcessResult packed = Run(argv);
  EXPECT_EQ(packed.exitCode, 0) << packed.err;
  return package;
}

// Each byte is the low 8 bits of one mt19937 draw, so the same size and seed always give the same
// bytes.
std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xFF);
  return out;
}

// Each word is followed by ".\n" or ", " with a chance of one in 16 each, and by a space
// otherwise; about one word in 97 also gets a number. The last word can run past size, and the
// final resize cuts it back to exactly size.
std::string TextLike(size_t size, uint32_t seed) {
  static const char* const WORDS[] = {
      "the", "archive", "entry", "folder", "window", "stream", "block", "header", "record", "table",
      "of", "and", "to", "in", "is", "a", "file", "data", "unzip", "package", "settings", "code",
      "length", "distance", "literal", "end", "central", "directory", "offset", "checksum"};
  std::mt19937 rng(seed);
  std::string out;
  out.reserve(size + 16);
  while (out.size() < size) {
    out += WORDS[rng() % (sizeof WORDS / sizeof WORDS[0])];
    uint32_t r = rng() % 16;
    out += r == 0 ? ".\n" : r == 1 ? ", " : " ";
    if (rng() % 97 == 0) out += std::to_string(rng() % 100000);
  }
  out.resize(size);
  return out;
}

// Little-endian: 0x1234 is appended as 0x34, then 0x12.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Uses s.at, so a read past the end throws std::out_of_range.
uint16_t Get16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s.at(at)) | static_cast<uint8_t>(s.at(at + 1)) << 8);
}

uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | static_cast<uint32_t>(Get16(s, at + 2)) << 16; }

// Builds an "MZ" header with the PE header offset at 0x3C, the "PE" signature, and the machine
// field (0x8664 for PE32+, 0x14C otherwise). It then adds 14 zero bytes, the optional header size
// and the characteristics, and an optional header filled with 0x11 bytes. In that optional header
// the magic and the data-directory count (16) are set, and the checksum at offset 64 and directory
// entry 4 are cleared. For PE32+ the headers take PE_HEADER_AT + 264 bytes, and they overwrite the
// start of the random image.
std::string FakePeImage(bool plus, size_t size, uint32_t seed) {
  std::string headers = "MZ";
  headers.resize(0x3C, '\0');
  Put32(headers, PE_HEADER_AT);
  headers.resize(PE_HEADER_AT, '\0');
  headers += std::string("PE\0\0", 4);
  Put16(headers, plus ? 0x8664 : 0x14C);  // Machine
  headers.resize(headers.size() + 14, '\0');
  const size_t optionalSize = plus ? 240 : 224;
  Put16(headers, static_cast<uint32_t>(optionalSize));
  Put16(headers, 0x22);  // Characteristics
  std::string optional(optionalSize, '\x11');
  optional.replace(0, 2, plus ? "\x0B\x02" : "\x0B\x01");
  const size_t count = plus ? 108 : 92;
  optional.replace(count, 4, std::string("\x10\0\0\0", 4));
  optional.replace(64, 4, std::string(4, '\0'));
  optional.replace(count + 4 + 4 * 8, 8, std::string(8, '\0'));
  headers += optional;
  std::string image = RandomBytes(size, seed);
  image.replace(0, headers.size(), headers);
  return image;
}

// Writes three files: a short text, 50000 bytes of word-like text in docs, and 9000 random bytes
// in data, each with a fixed seed.
void WriteSampleInput(const std::string& folder) {
  WriteFile(folder + "/readme.txt", "read me\n");
  WriteFile(folder + "/docs/guide.txt", TextLike(50000, 11));
  WriteFile(folder + "/data/table.bin", RandomBytes(9000, 12));
}

}  // namespace support
