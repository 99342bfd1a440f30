/*
 * Opens regular files and reads them, failing with the path in the message on any error. ReadAt
 * reads at absolute offsets with pread, which leaves the file position alone. ReadSome reads on
 * from the current position, so the two can be mixed on one InputFile.
 */
#include "tools/pack/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/pack/fail.h"

InputFile OpenInput(const std::string& path) {
  InputFile file;
  file.path = path;
  file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) Fail(Printable(path) + ": cannot open: " + SystemReason());
  struct stat st;
  if (fstat(file.fd, &st) != 0) Fail(Printable(path) + ": cannot read: " + SystemReason());
  if (!S_ISREG(st.st_mode)) {
    // Closed here because the InputFile that would own the descriptor is never returned.
    close(file.fd);
    Fail(Printable(path) + ": not a regular file");
  }
  file.size = static_cast<uint64_t>(st.st_size);
  return file;
}

void CloseInput(InputFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

std::string ReadAt(const InputFile& file, uint64_t offset, size_t size) {
  std::string out(size, '\0');
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(file.fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(Printable(file.path) + ": cannot read: " + SystemReason());
    // Zero bytes means the file ended before offset plus size.
    if (n == 0) Fail(Printable(file.path) + ": ends early (truncated?)");
    done += static_cast<size_t>(n);
  }
  return out;
}

size_t ReadSome(const InputFile& file, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(file.fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    // A read cut short by a signal is tried again.
    if (errno != EINTR) Fail(Printable(file.path) + ": cannot read: " + SystemReason());
  }
}

std::string ReadWholeFile(const std::string& path) {
  InputFile file = OpenInput(path);
  std::string content = ReadAt(file, 0, file.size);
  CloseInput(file);
  return content;
}
