// The file calls: a table of open files behind small handles.
//
// A handle is never 0 and never a raw descriptor: handles count from 5, as
// DOS's did after its five standard devices, and index a table of our own
// (descriptor 0 may be an ordinary file when standard input is closed).
//
// The extractor reads its package in pieces of at most 2048 bytes and writes
// each output file 2048 bytes per _lwrite. A system call per piece costs more
// than the whole extraction may, so each regular file carries a buffer of
// BUFFER_SIZE bytes, allocated with its table slot and reused by the next
// file in that slot:
//
// - A file opened with _lopen for reading reads ahead: _lread is served from
//   the buffer and _llseek within it costs no system call. Reads give
//   exactly what unbuffered reads would, short at the end of the file.
//
// - A file made with _lcreat writes behind. A full disk must still be
//   reported by the very _lwrite whose data does not fit, never discovered
//   later at close, so data enters the buffer only once disk space for it is
//   reserved (fallocate with FALLOC_FL_KEEP_SIZE). The program says how big
//   the file will be (ExpectFileSize, from the entry's header): up to that
//   size space is reserved in steps of RESERVE_STEP, never past it, so a file
//   that ends where it was said to has nothing to give back; beyond it (or
//   when nothing was said) a buffer's worth at a time. A file said to take
//   at most two _lwrite calls is not buffered at all. When a reservation is
//   refused, or the file system cannot reserve, or a file size limit is in
//   force, the file falls back to one write(2) per _lwrite, which then gives
//   the exact short count or error itself. At close, space reserved past the
//   final size is given back with ftruncate, which costs a great deal on
//   some file systems (ext4): only a file that ends short of its word does.
//   In memory (tmpfs) reserving buys the disk nothing, but it is what lets
//   the data be written behind and still reported exactly; written straight
//   through instead, 2048 bytes a call, files of more than two writes took
//   as long or longer there (measured on source trees and small files), so
//   tmpfs reserves as a disk does.
//
// Regular files are read and written with pread/pwrite at a position kept
// here; devices and pipes opened with _lopen go straight to read/write.
//
// Share modes (OF_SHARE_DENY_WRITE ...) are accepted and not enforced: POSIX
// has no locks that other programs are bound to obey.
#include "platform/posix/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/hooks.h"
#include "platform/common/host.h"
#include "platform/posix/creation.h"
#include "platform/posix/modules.h"
#include "platform/winapi.h"

namespace {

constexpr size_t BUFFER_SIZE = 64 * 1024;
// Each reservation up to the expected size: large enough that a big file
// makes few calls, small enough that a disk without room for the whole file
// still takes the rest of it buffered.
constexpr off_t RESERVE_STEP = 8 * 1024 * 1024;
// A file said to be no larger than this is not buffered (ExpectFileSize).
constexpr DWORD STRAIGHT_THROUGH_SIZE = 2 * 2048;
constexpr HFILE FIRST_HANDLE = 5;
// read(2) moves at most this much at once; larger requests come back short
// in the same way.
constexpr size_t MAX_TRANSFER = 0x7FFFF000;

// Whether reserving disk space works on a file's file system.
enum class Reservation : unsigned char {
  Unknown,  // not tried yet: reserve
  Refused,  // the file system cannot reserve (ramfs ...): write straight through
};

enum class Kind {
  Read,  // _lopen for reading: read-ahead
  Create,  // _lcreat: write-behind
  Update,  // _lopen for writing: unbuffered
};

struct OpenFile {
  bool open = false;
  int fd = -1;
  Kind kind = Kind::Read;
  // A device or pipe: no position of our own, plain read/write/lseek.
  bool stream = false;
  // Whether the buffer is in use for this file (see the file comment).
  bool buffered = false;
  char* buffer = nullptr;  // BUFFER_SIZE bytes, or none
  off_t position = 0;  // where the program's next read or write goes
  // Read-ahead: the buffer holds the file's bytes [bufferStart, +bufferLength).
  // Write-behind: it holds bytes not yet written that belong there; then
  // bufferStart + bufferLength == position whenever bufferLength > 0.
  off_t bufferStart = 0;
  size_t bufferLength = 0;
  off_t size = 0;  // Create: the file's size, buffered bytes included; Read: its size at opening
  off_t reservedEnd = 0;  // Create: disk space reserved up to here
  off_t expectedEnd = 0;  // Create: the size the program said the file will have
  // Create: a write-behind flush failed; the close reports it.
  bool writeFailed = false;
  // Create: whether its file system can reserve (FolderFacts), and which
  // folder's facts the file took.
  Reservation reservation = Reservation::Unknown;
  unsigned folderTurn = 0;
};

// Never destroyed: files are still closed at exit, after static destructors
// may have run.
std::vector<OpenFile>& Table() {
  static auto* table = new std::vector<OpenFile>();
  return *table;
}

// What the last folder a file was made in tells about the next files made
// in it (the extractor makes its files folder by folder), so that it is
// asked once a folder rather than once a file: whether a file size limit is
// in force (getrlimit, when the first file is made there), and whether its
// file system can reserve at all (learnt from the first refusal, EOPNOTSUPP:
// the other files there write straight through without trying). Both are
// asked anew in the next folder, at the start of each run
// (host::ForgetFolderFacts) and after a write-behind flush failed. Neither
// answer makes a report less exact: written straight through, each _lwrite
// meets a full disk or the limit itself. The program never sets a file size
// limit; one that another program sets on it during a run is seen from the
// next folder on, and before that still fails the run where a flush meets it.
struct FolderFacts {
  bool known = false;
  // The folder: the path up to its file's last "/" ("" for the root), or
  // with `current`, the current folder (a path without "/").
  std::string folder;
  bool current = false;
  unsigned turn = 0;  // counts the folders, so a file knows whether these facts are its folder's
  Reservation reservation = Reservation::Unknown;
  bool sizeLimited = false;
};

FolderFacts& Facts() {
  static auto* facts = new FolderFacts();
  return *facts;
}

void ForgetFacts() {
  FolderFacts& facts = Facts();
  facts.known = false;
  facts.turn++;
}

OpenFile* Lookup(HFILE file) {
  std::vector<OpenFile>& table = Table();
  if (file < FIRST_HANDLE || static_cast<size_t>(file - FIRST_HANDLE) >= table.size()) return nullptr;
  OpenFile& f = table[static_cast<size_t>(file - FIRST_HANDLE)];
  return f.open ? &f : nullptr;
}

// A free slot (with its buffer, if the slot ever had one) for a new file.
HFILE NewHandle(int fd, Kind kind, bool stream) {
  std::vector<OpenFile>& table = Table();
  size_t slot = 0;
  while (slot < table.size() && table[slot].open) slot++;
  if (slot == table.size()) table.emplace_back();
  if (slot > static_cast<size_t>(INT_MAX - FIRST_HANDLE)) return HFILE_ERROR;
  OpenFile& f = table[slot];
  char* buffer = f.buffer;
  f = OpenFile();
  f.buffer = buffer;
  f.open = true;
  f.fd = fd;
  f.kind = kind;
  f.stream = stream;
  if (!stream && kind != Kind::Update) {
    if (!f.buffer) f.buffer = static_cast<char*>(std::malloc(BUFFER_SIZE));
    // Without a buffer the file still works, one system call per request.
    f.buffered = f.buffer != nullptr;
  }
  return FIRST_HANDLE + static_cast<HFILE>(slot);
}

ssize_t PreadOnce(int fd, void* buffer, size_t count, off_t offset) {
  ssize_t n;
  do {
    n = pread(fd, buffer, count, offset);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Writes like one write(2): stops at the first refusal and gives what was
// written, or -1 when nothing was.
ssize_t WriteOnce(OpenFile& f, const char* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = f.stream ? write(f.fd, data + done, count - done)
                         : pwrite(f.fd, data + done, count - done, f.position + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (done == 0 && count > 0) return -1;
  return static_cast<ssize_t>(done);
}

// Writes out the write-behind buffer. Its data was accepted by earlier
// _lwrite calls on reserved space, so a failure here is a real I/O error that
// no _lwrite reported: the file remembers it and its close fails. What was
// not written stays in the buffer, never dropped, for the next flush.
bool FlushWrites(OpenFile& f) {
  if (f.kind != Kind::Create || f.bufferLength == 0) return true;
  size_t done = 0;
  while (done < f.bufferLength) {
    ssize_t n = pwrite(f.fd, f.buffer + done, f.bufferLength - done, f.bufferStart + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (done < f.bufferLength) {
    std::memmove(f.buffer, f.buffer + done, f.bufferLength - done);
    f.bufferStart += static_cast<off_t>(done);
    f.bufferLength -= done;
    f.writeFailed = true;
    ForgetFacts();
    return false;
  }
  f.bufferLength = 0;
  return true;
}

UINT ReadStream(OpenFile& f, char* buffer, size_t count) {
  ssize_t n;
  do {
    n = read(f.fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

UINT ReadUnbuffered(OpenFile& f, char* buffer, size_t count) {
  ssize_t n = PreadOnce(f.fd, buffer, count, f.position);
  if (n < 0) return static_cast<UINT>(HFILE_ERROR);
  f.position += n;
  return static_cast<UINT>(n);
}

UINT ReadAhead(OpenFile& f, char* buffer, size_t count) {
  size_t total = 0;
  while (total < count) {
    off_t bufferEnd = f.bufferStart + static_cast<off_t>(f.bufferLength);
    if (f.position >= f.bufferStart && f.position < bufferEnd) {
      size_t n = static_cast<size_t>(bufferEnd - f.position);
      if (n > count - total) n = count - total;
      std::memcpy(buffer + total, f.buffer + (f.position - f.bufferStart), n);
      total += n;
      f.position += static_cast<off_t>(n);
      continue;
    }
    size_t wanted = count - total;
    // A request as large as the buffer gains nothing from passing through it.
    if (wanted >= BUFFER_SIZE) {
      ssize_t n = PreadOnce(f.fd, buffer + total, wanted, f.position);
      if (n < 0) return total > 0 ? static_cast<UINT>(total) : static_cast<UINT>(HFILE_ERROR);
      if (n == 0) break;
      total += static_cast<size_t>(n);
      f.position += n;
      continue;
    }
    ssize_t n = PreadOnce(f.fd, f.buffer, BUFFER_SIZE, f.position);
    if (n < 0) return total > 0 ? static_cast<UINT>(total) : static_cast<UINT>(HFILE_ERROR);
    if (n == 0) break;
    f.bufferStart = f.position;
    f.bufferLength = static_cast<size_t>(n);
  }
  return static_cast<UINT>(total);
}

UINT WriteUnbuffered(OpenFile& f, const char* data, size_t count) {
  ssize_t n = WriteOnce(f, data, count);
  if (n < 0) return static_cast<UINT>(HFILE_ERROR);
  if (!f.stream) {
    f.position += n;
    if (f.position > f.size) f.size = f.position;
  }
  return static_cast<UINT>(n);
}

// Reserves disk space up to end at least: up to the expected size a step at
// a time, past it a buffer's worth. False when the file system refuses or
// cannot reserve.
bool Reserve(OpenFile& f, off_t end) {
  if (end <= f.reservedEnd) return true;
  if (f.reservation == Reservation::Refused) return false;
  off_t from = f.reservedEnd > f.position ? f.reservedEnd : f.position;
  off_t length = end - from;
  if (end <= f.expectedEnd) {
    length = std::max(length, std::min(f.expectedEnd - from, RESERVE_STEP));
  } else if (length < static_cast<off_t>(BUFFER_SIZE)) {
    length = static_cast<off_t>(BUFFER_SIZE);
  }
  int result;
  do {
    result = fallocate(f.fd, FALLOC_FL_KEEP_SIZE, from, length);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (errno == EOPNOTSUPP) {
      // This file system cannot reserve: the next files in the folder do
      // not try.
      f.reservation = Reservation::Refused;
      if (f.folderTurn == Facts().turn) Facts().reservation = f.reservation;
    } else {
      // Refused for want of room, a disk file system (ext4) may keep what
      // it did reserve of the range: counted as reserved, it goes back at
      // close, or it would hold the disk full for the files that follow.
      f.reservedEnd = from + length;
    }
    return false;
  }
  f.reservedEnd = from + length;
  return true;
}

UINT WriteBehind(OpenFile& f, const char* data, size_t count) {
  if (!Reserve(f, f.position + static_cast<off_t>(count))) {
    // No room for a buffer's worth, or nothing can be reserved here: from
    // now on each _lwrite meets the disk itself, so the one that does not
    // fit is the one told.
    if (!FlushWrites(f)) return static_cast<UINT>(HFILE_ERROR);
    f.buffered = false;
    return WriteUnbuffered(f, data, count);
  }
  size_t total = 0;
  while (total < count) {
    if (f.bufferLength == 0) f.bufferStart = f.position;
    size_t n = BUFFER_SIZE - f.bufferLength;
    if (n > count - total) n = count - total;
    std::memcpy(f.buffer + f.bufferLength, data + total, n);
    f.bufferLength += n;
    total += n;
    f.position += static_cast<off_t>(n);
    if (f.position > f.size) f.size = f.position;
    if (f.bufferLength == BUFFER_SIZE && !FlushWrites(f)) return static_cast<UINT>(HFILE_ERROR);
  }
  return static_cast<UINT>(total);
}

// The reserved space past the final size goes back to the file system.
// After a failed flush the file ends where its data does: setting the size
// that was meant would fill the unwritten part with zeros.
bool ReleaseReservation(OpenFile& f) {
  if (f.kind != Kind::Create || f.reservedEnd <= f.size) return true;
  f.reservedEnd = 0;
  off_t end = f.size;
  if (f.writeFailed) {
    struct stat st;
    if (fstat(f.fd, &st) != 0) return false;
    if (st.st_size < end) end = st.st_size;
  }
  return ftruncate(f.fd, end) == 0;
}

bool CloseFile(OpenFile& f) {
  bool ok = FlushWrites(f) && !f.writeFailed;
  if (!ReleaseReservation(f)) ok = false;
  // close(2) may report a deferred write error; EINTR still closes on Linux.
  if (close(f.fd) != 0 && errno != EINTR) ok = false;
  f.open = false;
  f.fd = -1;
  return ok;
}

bool FileSizeLimited() {
  struct rlimit limit;
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// A new file takes what is known of its folder (FolderFacts), asking what
// is not known yet.
void TakeFolderFacts(OpenFile& f, const std::string& native) {
  FolderFacts& facts = Facts();
  const char* path = native.data();
  const size_t k = facts.folder.size();
  bool same = facts.known && (facts.current ? std::memchr(path, '/', native.size()) == nullptr
                                            : native.size() > k + 1 && path[k] == '/' &&
                                                  std::memcmp(path, facts.folder.data(), k) == 0 &&
                                                  std::memchr(path + k + 1, '/', native.size() - k - 1) == nullptr);
  if (!same) {
    size_t slash = native.rfind('/');
    facts.known = true;
    facts.current = slash == std::string::npos;
    facts.folder.assign(native, 0, facts.current ? 0 : slash);
    facts.turn++;
    facts.reservation = Reservation::Unknown;
    facts.sizeLimited = FileSizeLimited();
  }
  f.folderTurn = facts.turn;
  f.reservation = facts.reservation;
  // Under a file size limit the kernel itself must see each write, so that
  // the one crossing the limit comes back short.
  if (facts.sizeLimited) f.buffered = false;
}

// Past a file size limit write(2) should fail with EFBIG rather than the
// signal ending the program.
void IgnoreFileSizeSignal() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

HFILE _lopen(LPCSTR path, int mode) {
  if (!path) return HFILE_ERROR;
  int access = mode & 0x0003;
  int flags;
  if (access == OF_READ) {
    flags = O_RDONLY;
  } else if (access == OF_WRITE) {
    flags = O_WRONLY;
  } else if (access == OF_READWRITE) {
    flags = O_RDWR;
  } else {
    return HFILE_ERROR;
  }
  std::string native = host::NativePath(path);
  // The program's own file is the one it runs from, never whatever its path
  // names now. O_NONBLOCK keeps a pipe without a writer from holding the
  // open forever.
  int fd = access == OF_READ && native == host::OwnModulePath() ? host::OpenOwnFile()
                                                                 : open(native.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only running out of descriptors is named: other failures to open are
    // what a caller expects (a file that is not there).
    if (errno == EMFILE || errno == ENFILE) host::NoteFailureOf(native, errno);
    return HFILE_ERROR;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return HFILE_ERROR;
  }
  bool stream = !S_ISREG(st.st_mode);
  // Linux ignores O_NONBLOCK for a regular file's reads and writes; only a
  // stream must block again.
  if (stream) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  HFILE handle = NewHandle(fd, access == OF_READ ? Kind::Read : Kind::Update, stream);
  if (handle == HFILE_ERROR) {
    close(fd);
    return HFILE_ERROR;
  }
  OpenFile* f = Lookup(handle);
  f->size = st.st_size;
  return handle;
}

namespace {

// The handle of a file just made (a regular file of our own: O_NONBLOCK
// changes nothing for it and stays set, two system calls a file saved).
HFILE CreatedHandle(int fd, const std::string& native) {
  HFILE handle = NewHandle(fd, Kind::Create, false);
  if (handle == HFILE_ERROR) {
    close(fd);
    return HFILE_ERROR;
  }
  TakeFolderFacts(*Lookup(handle), native);
  return handle;
}

constexpr int CREATE_NEW = O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK;

mode_t Permissions(int attribute) { return host::FilePermissions((attribute & DOS_ATTR_READONLY) ? 0444 : 0666); }

// Replaces the file at native: its name is removed and a new file made in
// the same folder, relative to the folder's descriptor. Only a regular file
// is removed: a folder, device, pipe or link there is refused. Should
// another file take the name in between, it is removed in turn, a few times
// at most.
int Replace(const std::string& native, mode_t permissions) {
  std::string name;
  int folder = host::OpenFolderOf(native, name);
  if (folder < 0) return -1;
  int fd = -1;
  for (int tries = 0; tries < 3 && fd < 0; tries++) {
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(st.st_mode)) {
        errno = EEXIST;
        break;
      }
      if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) break;
    }
    fd = openat(folder, name.c_str(), CREATE_NEW | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0 && errno != EEXIST) break;
  }
  int error = errno;
  close(folder);
  errno = error;
  return fd;
}

}  // namespace

// Most targets are new: one exclusive create, which never follows a link,
// makes them. Only when something is there is it looked at and replaced.
HFILE _lcreat(LPCSTR path, int attribute) {
  if (!path) return HFILE_ERROR;
  IgnoreFileSizeSignal();
  std::string native = host::NativePath(path);
  int fd = host::OpenNoLink(native, CREATE_NEW, Permissions(attribute));
  if (fd < 0 && errno == EEXIST) fd = Replace(native, Permissions(attribute));
  if (fd < 0) {
    host::NoteFailureOf(native, errno);
    return HFILE_ERROR;
  }
  return CreatedHandle(fd, native);
}

int DosCreateNew(LPCSTR path, int attribute, HFILE* file) {
  constexpr int PATH_NOT_FOUND = static_cast<int>(host::DOS_PATH_NOT_FOUND);
  constexpr int ACCESS_DENIED = static_cast<int>(host::DOS_ACCESS_DENIED);
  if (!path || !*path || !file) return PATH_NOT_FOUND;
  IgnoreFileSizeSignal();
  std::string native = host::NativePath(path);
  int fd = host::OpenNoLink(native, CREATE_NEW, Permissions(attribute));
  if (fd < 0) {
    int error = errno;
    if (error == EEXIST) {
      // A file there is the one answer that sends the program back to ask.
      std::string name;
      int folder = host::OpenFolderOf(native, name);
      struct stat st;
      bool regular = folder >= 0 && fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
      if (folder >= 0) close(folder);
      return regular ? DOS_FILE_EXISTS : ACCESS_DENIED;
    }
    host::NoteFailureOf(native, error);
    return error == ENOENT || error == ENOTDIR ? PATH_NOT_FOUND : ACCESS_DENIED;
  }
  HFILE handle = CreatedHandle(fd, native);
  if (handle == HFILE_ERROR) return ACCESS_DENIED;
  *file = handle;
  return 0;
}

UINT _lread(HFILE file, void* buffer, UINT count) {
  OpenFile* f = Lookup(file);
  if (!f || (!buffer && count > 0)) return static_cast<UINT>(HFILE_ERROR);
  if (hooks::RefuseRead()) return static_cast<UINT>(HFILE_ERROR);
  size_t wanted = count < MAX_TRANSFER ? count : MAX_TRANSFER;
  char* out = static_cast<char*>(buffer);
  UINT got;
  if (f->stream) {
    got = ReadStream(*f, out, wanted);
  } else if (f->kind == Kind::Read && f->buffered) {
    got = ReadAhead(*f, out, wanted);
  } else {
    if (!FlushWrites(*f)) return static_cast<UINT>(HFILE_ERROR);
    got = ReadUnbuffered(*f, out, wanted);
  }
  if (got != static_cast<UINT>(HFILE_ERROR)) hooks::ReadDone(out, got);
  return got;
}

// The reader is a second descriptor of the same open file: pread neither
// uses nor moves the offset the two share, and the program's own position
// is kept here in any case.
int OpenFileReader(HFILE file) {
  OpenFile* f = Lookup(file);
  if (!f || f->stream || f->kind != Kind::Read) return -1;
  return fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
}

UINT ReadFileAt(int reader, DWORD offset, void* buffer, UINT count) {
  size_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = pread(reader, out + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return static_cast<UINT>(HFILE_ERROR);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<UINT>(done);
}

void CloseFileReader(int reader) {
  if (reader >= 0) close(reader);
}

// As DOS does, a write of 0 bytes sets the file's size to the current
// position.
UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  OpenFile* f = Lookup(file);
  if (!f || f->kind == Kind::Read || (!buffer && count > 0)) return static_cast<UINT>(HFILE_ERROR);
  if (hooks::RefuseWrite()) return static_cast<UINT>(HFILE_ERROR);
  if (count == 0) {
    if (f->stream) return 0;
    if (!FlushWrites(*f) || ftruncate(f->fd, f->position) != 0) return static_cast<UINT>(HFILE_ERROR);
    f->size = f->position;
    return 0;
  }
  size_t wanted = count < MAX_TRANSFER ? count : MAX_TRANSFER;
  const char* data = static_cast<const char*>(buffer);
  if (f->kind == Kind::Create && f->buffered) return WriteBehind(*f, data, wanted);
  return WriteUnbuffered(*f, data, wanted);
}

void ExpectFileSize(HFILE file, DWORD size) {
  OpenFile* f = Lookup(file);
  if (f == nullptr || f->kind != Kind::Create) return;
  f->expectedEnd = static_cast<off_t>(size);
  // Written straight through, a file of at most two of the program's writes
  // makes no more system calls than reserved and written behind (fallocate,
  // then pwrite), and the disk itself tells the write that does not fit.
  if (size <= STRAIGHT_THROUGH_SIZE && f->bufferLength == 0) f->buffered = false;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  OpenFile* f = Lookup(file);
  if (!f || origin < 0 || origin > 2) return HFILE_ERROR;
  if (f->stream) {
    static const int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t result = lseek(f->fd, offset, WHENCE[origin]);
    if (result < 0 || result > LONG_MAX) return HFILE_ERROR;
    return static_cast<LONG>(result);
  }
  if (!FlushWrites(*f)) return HFILE_ERROR;
  off_t base = 0;
  if (origin == 1) {
    base = f->position;
  } else if (origin == 2) {
    struct stat st;
    if (fstat(f->fd, &st) != 0) return HFILE_ERROR;
    base = st.st_size;
  }
  off_t target = base + offset;
  // Positions are 32-bit signed for the program; one it could not hold, or
  // one before the start of the file, is refused and changes nothing.
  if (target < 0 || target > LONG_MAX) return HFILE_ERROR;
  f->position = target;
  return static_cast<LONG>(target);
}

HFILE _lclose(HFILE file) {
  OpenFile* f = Lookup(file);
  if (!f) return HFILE_ERROR;
  return CloseFile(*f) ? 0 : HFILE_ERROR;
}

namespace host {

void NoteFailureOf(const std::string& native, int error) {
  const char* why = nullptr;
  switch (error) {
    case EMFILE:
    case ENFILE: why = "too many open files"; break;
    case ENOSPC:
    case EDQUOT: why = "no space left on the disk"; break;
    case EROFS: why = "the file system is read-only"; break;
    case EACCES:
    case EPERM: why = "permission denied"; break;
    default: return;
  }
  NoteFailureReason((native + ": " + why).c_str());
}

void ForgetFolderFacts() { ForgetFacts(); }

int FlushedDescriptor(HFILE file) {
  OpenFile* f = Lookup(file);
  if (!f || !FlushWrites(*f) || !ReleaseReservation(*f)) return -1;
  return f->fd;
}

void CloseAllFiles() {
  for (OpenFile& f : Table()) {
    if (f.open) CloseFile(f);
  }
}

bool ReadWholeFile(const std::string& nativePath, std::string& content) {
  int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  content.clear();
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      content.append(chunk, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      int error = errno;
      close(fd);
      errno = error;
      return n == 0;
    }
  }
}

}  // namespace host
