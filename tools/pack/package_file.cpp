/*
 * Writes one package at a time through a single file-level state, with failures reported through
 * Fail. CreatePackage makes a private temporary file beside the target with mkstemp and sets
 * signal handlers that unlink it. Appends advance the tracked size, while WritePackageAt,
 * ReadPackageAt and CutPackage patch, read back or truncate what is written. CommitPackage sets
 * the mode, syncs, closes and renames into place; DiscardPackage closes and unlinks instead.
 */
#include "tools/pack/package_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "tools/pack/fail.h"

namespace {

struct Package {
  int fd = -1;
  uint64_t size = 0;
  std::string path;
  std::string tempPath;
};

Package package;

// The temporary file's name for the signal handler, which may call only
// async-signal-safe functions.
char tempPathForSignal[4096];

// Restores the default action and raises the signal again, so the process still ends as that
// signal would end it.
void RemoveOnSignal(int signal) {
  if (tempPathForSignal[0] != '\0') unlink(tempPathForSignal);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

[[noreturn]] void FailWriting() { Fail(Printable(package.path) + ": cannot write: " + SystemReason()); }

}  // namespace

void CreatePackage(const std::string& path) {
  package.path = path;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Beside the package and named after it where that name fits a folder
  // entry; a package of a long name gets a short temporary name.
  std::string temporary = "." + base + ".korvex-pack-XXXXXX";
  // For example, a 250-byte base gives 1 + 250 + 19 = 270 bytes, over NAME_MAX, so the fixed short
  // name is used.
  if (temporary.size() > NAME_MAX) temporary = ".korvex-pack-XXXXXX";
  std::string pattern = folder + temporary;
  // This check keeps the strcpy into tempPathForSignal below within bounds, NUL included.
  if (pattern.size() >= sizeof tempPathForSignal) Fail(Printable(path) + ": path too long");
  // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  package.fd = mkstemp(name.data());
  if (package.fd < 0) Fail(Printable(path) + ": cannot create: " + SystemReason());
  package.tempPath = name.data();
  std::strcpy(tempPathForSignal, name.data());
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, RemoveOnSignal);
}

void WritePackage(const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(package.fd, data + done, size - done);
    // An interrupted write is retried, and a short count loops for the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWriting();
    done += static_cast<size_t>(n);
  }
  package.size += size;
}

void WritePackage(const std::string& bytes) { WritePackage(bytes.data(), bytes.size()); }

void WritePackageAt(uint64_t offset, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(package.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWriting();
    done += static_cast<size_t>(n);
  }
}

size_t ReadPackageAt(uint64_t offset, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = pread(package.fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) Fail(Printable(package.path) + ": cannot read back: " + SystemReason());
  }
}

uint64_t PackageSize() { return package.size; }

void CutPackage(uint64_t size) {
  if (ftruncate(package.fd, static_cast<off_t>(size)) != 0) FailWriting();
  // The next append writes at the current offset, so the offset moves back to the new end.
  if (lseek(package.fd, static_cast<off_t>(size), SEEK_SET) < 0) FailWriting();
  package.size = size;
}

void CommitPackage() {
  // mkstemp made the file private; a package gets what any new program
  // would: 0777 less the umask.
  mode_t mask = umask(0);
  // The umask can be read only by setting it, so the old mask is put back at once.
  umask(mask);
  if (fchmod(package.fd, 0777 & ~mask) != 0) FailWriting();
  if (fsync(package.fd) != 0) FailWriting();
  if (close(package.fd) != 0) {
    package.fd = -1;
    FailWriting();
  }
  package.fd = -1;
  if (rename(package.tempPath.c_str(), package.path.c_str()) != 0) FailWriting();
  package.tempPath.clear();
  // Cleared so that a later signal does not unlink the temporary name, which is now gone.
  tempPathForSignal[0] = '\0';
}

void DiscardPackage() {
  if (package.fd >= 0) close(package.fd);
  package.fd = -1;
  if (!package.tempPath.empty()) unlink(package.tempPath.c_str());
  package.tempPath.clear();
  tempPathForSignal[0] = '\0';
}
