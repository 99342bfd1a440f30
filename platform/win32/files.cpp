// The file calls: a table of open files behind small handles.
//
// Handles count from 5, as DOS's did after its five standard devices, and
// index a table of the system's handles; 0 is never one. Reads of the
// package go through a read-ahead buffer: the extractor reads 2048 bytes at
// a time and seeks within what it has read, and a system call per piece
// would cost more than the inflating. Writes go straight to the system,
// whose cache gathers them, so an error is reported by the very _lwrite
// that fails.
#include "platform/win32/files.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/host.h"
#include "platform/win32/w32.h"

namespace {

constexpr HFILE FIRST_HANDLE = 5;
constexpr size_t READ_AHEAD = 64 * 1024;

struct OpenFile {
  void* handle = nullptr;
  bool readAhead = false;
  std::vector<char> buffer;
  int64_t position = 0;  // where the program's next read goes (readAhead)
  int64_t bufferStart = 0;
  size_t bufferLength = 0;
};

std::vector<OpenFile> table;

OpenFile* Lookup(HFILE file) {
  if (file < FIRST_HANDLE) return nullptr;
  size_t index = static_cast<size_t>(file - FIRST_HANDLE);
  if (index >= table.size() || table[index].handle == nullptr) return nullptr;
  return &table[index];
}

HFILE NewHandle(void* handle, bool readAhead) {
  size_t index = 0;
  while (index < table.size() && table[index].handle != nullptr) index++;
  if (index == table.size()) table.emplace_back();
  OpenFile& f = table[index];
  f.handle = handle;
  f.readAhead = readAhead;
  f.position = 0;
  f.bufferStart = 0;
  f.bufferLength = 0;
  if (readAhead && f.buffer.size() != READ_AHEAD) f.buffer.resize(READ_AHEAD);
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

}  // namespace

HFILE _lopen(LPCSTR path, int mode) {
  if (path == nullptr || *path == '\0') return HFILE_ERROR;
  int access = mode & 0x3;
  w32::Open open = access == OF_WRITE ? w32::Open::Write : access == OF_READWRITE ? w32::Open::ReadWrite : w32::Open::Read;
  void* handle = w32::OpenFile(host::Text(path), open, (mode & OF_SHARE_DENY_WRITE) != 0);
  if (handle == nullptr) return HFILE_ERROR;
  return NewHandle(handle, open == w32::Open::Read);
}

HFILE _lcreat(LPCSTR path, int) {
  if (path == nullptr || *path == '\0') return HFILE_ERROR;
  void* handle = w32::NewFile(host::Text(path));
  if (handle == nullptr) return HFILE_ERROR;
  return NewHandle(handle, false);
}

UINT _lread(HFILE file, void* buffer, UINT count) {
  OpenFile* f = Lookup(file);
  if (f == nullptr || (buffer == nullptr && count > 0)) return static_cast<UINT>(HFILE_ERROR);
  if (f->readAhead) return ReadAhead(*f, static_cast<char*>(buffer), count);
  int64_t got = w32::Read(f->handle, buffer, count);
  return got < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(got);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
  OpenFile* f = Lookup(file);
  if (f == nullptr || f->readAhead || (buffer == nullptr && count > 0)) return static_cast<UINT>(HFILE_ERROR);
  int64_t done = w32::Write(f->handle, buffer, count);
  return done < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HFILE_ERROR;
  int64_t position;
  if (f->readAhead && origin != 2) {
    position = (origin == 0 ? 0 : f->position) + offset;
  } else {
    position = w32::Seek(f->handle, offset, origin);
  }
  if (position < 0 || position > 0x7FFFFFFF) return HFILE_ERROR;
  if (f->readAhead) f->position = position;
  return static_cast<LONG>(position);
}

// Writes go straight to the system: there is nothing reserved ahead of them.
void ExpectFileSize(HFILE, DWORD) {}

HFILE _lclose(HFILE file) {
  OpenFile* f = Lookup(file);
  if (f == nullptr) return HFILE_ERROR;
  bool closed = w32::Close(f->handle);
  f->handle = nullptr;
  return closed ? 0 : HFILE_ERROR;
}

namespace host {

void* SystemFileHandle(HFILE file) {
  OpenFile* f = Lookup(file);
  return f ? f->handle : nullptr;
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
    if (f.handle != nullptr) w32::Close(f.handle);
    f.handle = nullptr;
  }
}

}  // namespace host
