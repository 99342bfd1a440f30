// What an unzip run makes last, once every entry has been read: symbolic
// links, so that nothing of the run is ever written through one of them,
// and the modes of folders, so that a read-only folder does not keep out its
// own files.
//
// The entries leave what is to be done in a list of records in a block of
// its own, grown as needed: a record is its kind, the permission bits of a
// folder, the lengths of its path and of a link's target, the two texts,
// and its own length again, so that the list is read backwards as well. A
// run that is aborted makes none of it.
#include <cstring>

#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "unzip/unzip.h"

namespace {

enum : uint8_t { RECORD_FOLDER = 1, RECORD_LINK = 2 };
constexpr uint32_t RECORD_HEAD = 7;  // kind, permissions, two lengths
constexpr uint32_t RECORD_TAIL = 2;  // the record's length
constexpr uint32_t FIRST_LIST_SIZE = 4096;

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Room for `more` bytes at the end of the list.
void MakeRoom(uint32_t more) {
  if (state.finishListSize - state.finishListUsed >= more) return;
  uint32_t size = state.finishListSize ? state.finishListSize : FIRST_LIST_SIZE;
  while (size - state.finishListUsed < more) {
    if (size > 0x7FFFFFFF) ReportFatal(NOT_ENOUGH_MEMORY_TEXT);
    size *= 2;
  }
  uint8_t* block = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, size));
  if (!block) ReportFatal(NOT_ENOUGH_MEMORY_TEXT);
  if (state.finishList) {
    std::memcpy(block, state.finishList, state.finishListUsed);
    LocalFree(state.finishList);
  }
  state.finishList = block;
  state.finishListSize = size;
}

void Remember(uint8_t kind, uint16_t permissions, const char* path, const char* target) {
  uint32_t pathLength = static_cast<uint32_t>(std::strlen(path));
  uint32_t targetLength = static_cast<uint32_t>(std::strlen(target));
  uint32_t length = RECORD_HEAD + pathLength + targetLength + RECORD_TAIL;
  MakeRoom(length);
  uint8_t* at = state.finishList + state.finishListUsed;
  at[0] = kind;
  Put16(at + 1, permissions);
  Put16(at + 3, pathLength);
  Put16(at + 5, targetLength);
  std::memcpy(at + RECORD_HEAD, path, pathLength);
  std::memcpy(at + RECORD_HEAD + pathLength, target, targetLength);
  Put16(at + length - RECORD_TAIL, length);
  state.finishListUsed += length;
}

struct Record {
  uint8_t kind;
  uint16_t permissions;
  char path[ENTRY_PATH_SIZE];
  char target[MAX_LINK_TARGET + 1];
};

// The record at `at`; its length.
uint32_t ReadRecord(uint32_t at, Record& r) {
  const uint8_t* p = state.finishList + at;
  r.kind = p[0];
  r.permissions = Le16(p + 1);
  uint32_t pathLength = Le16(p + 3);
  uint32_t targetLength = Le16(p + 5);
  std::memcpy(r.path, p + RECORD_HEAD, pathLength);
  r.path[pathLength] = '\0';
  std::memcpy(r.target, p + RECORD_HEAD + pathLength, targetLength);
  r.target[targetLength] = '\0';
  return RECORD_HEAD + pathLength + targetLength + RECORD_TAIL;
}

}  // namespace

void RememberFolder(const char* path, uint16_t permissions) { Remember(RECORD_FOLDER, permissions, path, ""); }

void RememberLink(const char* path, const char* target) { Remember(RECORD_LINK, 0, path, target); }

void FinishRun() {
  Record r;
  for (uint32_t at = 0; at < state.finishListUsed;) {
    at += ReadRecord(at, r);
    if (r.kind != RECORD_LINK) continue;
    std::strcpy(state.entryPath, r.path);
    MakeLink(r.target);
  }
  // Innermost first: a folder that keeps out others (no search bit) is
  // given its mode after the folders in it.
  for (uint32_t end = state.finishListUsed; end > 0;) {
    uint32_t length = Le16(state.finishList + end - RECORD_TAIL);
    end -= length;
    ReadRecord(end, r);
    // A folder that is no longer there, or not a folder, is left alone.
    if (r.kind == RECORD_FOLDER) DosSetFolderPermissions(r.path, r.permissions);
  }
  ForgetFinishList();
}

void ForgetFinishList() {
  if (state.finishList) LocalFree(state.finishList);
  state.finishList = nullptr;
  state.finishListSize = 0;
  state.finishListUsed = 0;
}
