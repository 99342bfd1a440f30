// The file calls: a table of open files behind small handles.
//
// Handles count from 5, as DOS's did after its five standard devices, and
// index a table of the system's handles; 0 is never one. The extractor reads
// its package and writes each output file 2048 bytes at a time, and a
// system call per piece costs more than the inflating, so a file carries a
// buffer of BUFFER_SIZE bytes:
//
// - A file opened with _lopen for reading reads ahead: _lread is served from
//   the buffer and _llseek within it costs no system call.
//
// - A file made with _lcreat writes behind: its writes gather in the buffer
//   and go to the system a buffer at a time. A full disk must still be
//   reported by the very _lwrite whose data does not fit, so data enters the
//   buffer once disk space for it is reserved (the file's allocation size,
//   which leaves its size alone): up to the size the program said the file
//   will have (ExpectFileSize) a step of RESERVE_STEP at a time, past it a
//   buffer's worth. A reservation refused sends the file back to one
//   WriteFile per _lwrite, which then gives the exact error itself. Where
//   the file system cannot reserve at all (Wine), the buffer is kept: a
//   write the system refuses when the buffer goes out fails the _lwrite that
//   filled it, or the date stamp or the close, never silently; what was not
//   written stays in the buffer, and the file ends where its written data
//   ends. A file said to take at most two _lwrite calls is written straight
//   through: buffering gains it nothing.
//
// Clusters reserved past a file's end are the file system's again when the
// file is closed.
#include "platform/win32/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/host.h"
#include "platform/win32/w32.h"

namespace {

constexpr HFILE FIRST_HANDLE = 5;
constexpr size_t BUFFER_SIZE = 64 * 1024;
// Space reserved ahead, up to the size the program expects.
constexpr int64_t RESERVE_STEP = 8 * 1024 * 1024;
// A file of at most two of the program's writes is not buffered.
constexpr DWORD STRAIGHT_THROUGH_SIZE = 2 * 2048;

enum class Kind { Read, Create, Other };

struct OpenFile {
  void* handle = nullptr;
  Kind kind = Kind::Other;
  std::vector<char> buffer;
  // Read: where the program's next read goes. Create: where its next write
  // goes, the buffered data included.
  int64_t position = 0;
  // Read: the file position of the buffer's first byte. Create: that of the
  // first byte not yet written, which the system's own position points at.
  int64_t bufferStart = 0;
  size_t bufferLength = 0;
  // Create
  bool buffered = false;
  bool canReserve = true;
  bool writeFailed = false;  // a buffered write the system refused
  int64_t expectedEnd = 0;
  int64_t reservedEnd = 0;
};

std::vector<OpenFile> table;

OpenFile* Lookup(HFILE file) {
  if (file < FIRST_HANDLE) return nullptr;
  size_t index = static_cast<size_t>(file - FIRST_HANDLE);
  if (index >= table.size() || table[index].handle == nullptr) return nullptr;
  return &table[index];
}

HFILE NewHandle(void* handle, Kind kind) {
  size_t index = 0;
  while (index < table.size() && table[index].handle != nullptr) index++;
  if (index == table.size()) table.emplace_back();
  OpenFile& f = table[index];
  std::vector<char> buffer = std::move(f.buffer);
  f = OpenFile();
  f.handle = handle;
  f.kind = kind;
  f.buffered = kind == Kind::Create;
  f.buffer = std::move(buffer);
  if (kind != Kind::Other && f.buffer.size() != BUFFER_SIZE) f.buffer.resize(BUFFER_SIZE);
  return static_cast<HFILE>(index) + FIRST_HANDLE;
}

UINT ReadAhead(OpenFile& f, char* out, UINT count) {
  UINT done = 0;
  while (done < count) {
    int64_t offset = f.position - f.bufferStart;
    if (offset >= 0 && offset < static_cast<int64_t>(f.bufferLength)) {
      size_t n = std::min<size_t>(count - done, f.bufferLength - static_cast<size_t>(offset));
      std::memcpy(out + done, f.buffer.data() + offset, n);
      done += static_cast<UINT>(n);
      f.position += static_cast<int64_t>(n);
      continue;
    }
    if (w32::Seek(f.handle, f.position, 0) < 0) return done > 0 ? done : static_cast<UINT>(HFILE_ERROR);
    int64_t got = w32::Read(f.handle, f.buffer.data(), static_cast<uint32_t>(f.buffer.size()));
    if (got < 0) return done > 0 ? done : static_cast<UINT>(HFILE_ERROR);
    f.bufferStart = f.position;
    f.bufferLength = static_cast<size_t>(got);
    if (got == 0) break;
  }
  return done;
}

// Writes out the write-behind buffer. What the system does not take stays
// in the buffer, never dropped, and the file remembers the failure: its
// close fails.
bool FlushWrites(OpenFile& f) {
  if (f.kind != Kind::Create || f.bufferLength == 0) return true;
  size_t done = 0;
  while (done < f.bufferLength) {
    int64_t n = w32::Write(f.handle, f.buffer.data() + done, static_cast<uint32_t>(f.bufferLength - done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (done < f.bufferLength) {
    std::memmove(f.buffer.data(), f.buffer.data() + done, f.bufferLength - done);
    f.bufferStart += static_cast<int64_t>(done);
    f.bufferLength -= done;
    f.writeFailed = true;
    return false;
  }
  f.bufferStart += static_cast<int64_t>(done);
  f.bufferLength = 0;
  return true;
}

UINT WriteStraight(OpenFile& f, const void* data, UINT count) {
  int64_t done = w32::Write(f.handle, data, count);
  if (done < 0) return static_cast<UINT>(HFILE_ERROR);
  f.position += done;
  f.bufferStart = f.position;
  return static_cast<UINT>(done);
}

// Reserves disk space up to end at least; false when the file system
// refuses. One that cannot reserve is not asked again.
bool Reserve(OpenFile& f, int64_t end) {
  if (!f.canReserve || end <= f.reservedEnd) return true;
  int64_t from = std::max(f.reservedEnd, f.position);
  int64_t target = end;
  if (end <= f.expectedEnd) {
    target = std::max(end, std::min(f.expectedEnd, from + RESERVE_STEP));
  } else {
    target = std::max(end, from + static_cast<int64_t>(BUFFER_SIZE));
  }
  switch (w32::Reserve(f.handle, target)) {
    case w32::Reservation::Made:
      f.reservedEnd = target;
      return true;
    case w32::Reservation::Unsupported:
      f.canReserve = false;
      return true;
    case w32::Reservation::Refused:
      break;
  }
  return false;
}

UINT WriteBehind(OpenFile& f, const char* data, UINT count) {
  if (!Reserve(f, f.position + count)) {
    // No room for the data: from now on each _lwrite meets the disk itself,
    // so the one that does not fit is the one told.
    if (!FlushWrites(f)) return static_cast<UINT>(HFILE_ERROR);
    f.buffered = false;
    return WriteStraight(f, data, count);
  }
  UINT total = 0;
  while (total < count) {
    size_t n = std::min<size_t>(BUFFER_SIZE - f.bufferLength, count - total);
    std::memcpy(f.buffer.data() + f.bufferLength, data + total, n);
    f.bufferLength += n;
    total += static_cast<UINT>(n);
    f.position += static_cast<int64_t>(n);
    if (f.bufferLength == BUFFER_SIZE && !FlushWrites(f)) return static_cast<UINT>(HFILE_ERROR);
  }
  return total;
}

bool CloseFile(OpenFile& f) {
  bool ok = FlushWrites(f) && !f.writeFailed;
  if (!w32::Close(f.handle)) ok = false;
  f.handle = nullptr;
  return ok;
}

}  // namespace

HFILE _lopen(LPCSTR path, int mode) {
  if (path == nullptr || *path == '\0') return HFILE_ERROR;
  int access = mode & 0x3;
  w32::Open open = access == OF_WRITE ? w32::Open::Write : access == OF_READWRITE ? w32::Open::ReadWrite : w32::Open::Read;
  void* handle = w32::OpenFile(host::Text(path), open, (mode & OF_SHARE_DENY_WRITE) != 0);
  if (handle == nullptr) return HFILE_ERROR;
  return NewHandle(handle, open == w32::Open::Read ? Kind::Read : Kind::Other);
}

// Below the unzip folder a file is made through no link, and a file that is
// there is replaced by name (w32_creation.cpp).
HFILE _lcreat(LPCSTR path, int) {
  if (path == nullptr || *path == '\0') return HFILE_ERROR;
  bool below = false;
  bool exists = false;
  void* handle = w32::CreateBelowRoot(host::Text(path), true, &below, &exists);
  if (!below) handle = w32::NewFile(host::Text(path));
  if (handle == nullptr) return HFILE_ERROR;
  return NewHandle(handle, Kind::Create);
}

int DosCreateNew(LPCSTR path, int, HFILE* file) {
  if (path == nullptr || *path == '\0' || file == nullptr) return static_cast<int>(host::DOS_PATH_NOT_FOUND);
  bool below = false;
  bool exists = false;
  void* handle = w32::CreateBelowRoot(host::Text(path), false, &below, &exists);
  if (!below) handle = w32::NewFileOnly(host::Text(path), &exists);
  if (handle == nullptr) return exists ? DOS_FILE_EXISTS : static_cast<int>(host::DOS_ACCESS_DENIED);
  HFILE made = NewHandle(handle, Kind::Create);
  if (made == HFILE_ERROR) return static_cast<int>(host::DOS_ACCESS_DENIED);
  *file = made;
  return 0;
}

// A synchronous handle moves its position with every read, at an offset
// or not, and a second handle would have to open the package again: no
// reader here, and the program reads the package on its own thread only.
int OpenFileReader(HFILE) { return -1; }
UINT ReadFileAt(int, DWORD, void*, UINT) { return static_cast<UINT>(HFILE_ERROR); }
void CloseFileReader(int) {}

UINT _lread(HFILE file, void* buffer, UINT count) {
  OpenFile* f = Lookup(file);
  if (f == nullptr || (buffer == nullptr && count > 0)) return static_cast<UINT>(HFILE_ERROR);
  if (f->kind == Kind::Read) return ReadAhead(*f, static_cast<char*>(buffer), count);
  if (!FlushWrites(*f)) return static_cast<UINT>(HFILE_ERROR);
  int64_t got = w32::Read(f->handle, buffer, count);
  if (got < 0) return static_cast<UINT>(HFILE_ERROR);
  f->position += got;
  f->bufferStart = f->position;
  return static_cast<UINT>(got);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  OpenFile* f = Lookup(file);
  if (f == nullptr || f->kind == Kind::Read || (buffer == nullptr && count > 0)) return static_cast<UINT>(HFILE_ERROR);
  if (f->kind == Kind::Create && f->buffered && count > 0) {
    return WriteBehind(*f, static_cast<const char*>(buffer), count);
  }
  if (!FlushWrites(*f)) return static_cast<UINT>(HFILE_ERROR);
  return WriteStraight(*f, buffer, count);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HFILE_ERROR;
  int64_t position;
  if (f->kind == Kind::Read && origin != 2) {
    position = (origin == 0 ? 0 : f->position) + offset;
  } else {
    if (!FlushWrites(*f)) return HFILE_ERROR;
    position = w32::Seek(f->handle, offset, origin);
  }
  if (position < 0 || position > 0x7FFFFFFF) return HFILE_ERROR;
  f->position = position;
  if (f->kind != Kind::Read) f->bufferStart = position;
  return static_cast<LONG>(position);
}

void ExpectFileSize(HFILE file, DWORD size) {
  OpenFile* f = Lookup(file);
  if (f == nullptr || f->kind != Kind::Create) return;
  f->expectedEnd = static_cast<int64_t>(size);
  if (size <= STRAIGHT_THROUGH_SIZE && f->bufferLength == 0) f->buffered = false;
}

HFILE _lclose(HFILE file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HFILE_ERROR;
  return CloseFile(*f) ? 0 : HFILE_ERROR;
}

namespace host {

void* SystemFileHandle(HFILE file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr || !FlushWrites(*f)) return nullptr;
  return f->handle;
}

bool ReadWholeFile(const std::string& nativePath, std::string& content) {
  w32::FoundFile found;
  if (w32::FindFile(nativePath, &found) == 0 && (found.attribute & DOS_ATTR_DIRECTORY) != 0) {
    errno = EISDIR;
    return false;
  }
  void* file = w32::OpenFile(nativePath, w32::Open::Read, false);
  if (file == nullptr) {
    errno = ENOENT;
    return false;
  }
  content.clear();
  char chunk[4096];
  int64_t n;
  while ((n = w32::Read(file, chunk, sizeof chunk)) > 0) content.append(chunk, static_cast<size_t>(n));
  w32::Close(file);
  if (n < 0) errno = EIO;
  return n == 0;
}

void CloseAllFiles() {
  for (OpenFile& f : table) {
    if (f.handle != nullptr) CloseFile(f);
  }
}

}  // namespace host
