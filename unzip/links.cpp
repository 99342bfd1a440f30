// Link entries: entries made by Unix whose mode is a symbolic link's. The
// entry's data is the link's target. The walk reads it when it meets the
// entry, checked by its CRC like any data; the link itself is made at the
// end of the run (finish.cpp), after every file, so that nothing of the run
// is written through it, and the stub never follows it or opens what it
// names.
#include <cstring>
#include <string_view>

#include "base/abort.h"
#include "base/messages.h"
#include "base/state.h"
#include "inflate/inflate.h"
#include "platform/common/utf8.h"
#include "unzip/byte_source.h"
#include "unzip/crc.h"
#include "unzip/unzip.h"

namespace {

// A target the stub makes: UTF-8 without control characters (C0, DEL, C1),
// which a listing of the folder would show raw.
bool IsSafeTarget(const char* target, size_t length) {
  std::string_view text(target, length);
  for (size_t at = 0; at < text.size();) {
    uint32_t c = utf8::NextCharacter(text, at);
    if (c == utf8::INVALID || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
  }
  return true;
}

// Where a link's target goes as it is read: a buffer of MAX_LINK_TARGET
// bytes. Data that decodes to more is cut there and marked, to be reported
// as damaged once the data is read.
struct TargetSink {
  uint8_t* bytes;
  uint32_t length;
  bool overflowed;
};

uint32_t ReadLinkData(void*, const uint8_t** bytes) { return ReadEntryData(bytes); }

void WriteTarget(void* context, const uint8_t* bytes, uint32_t count) {
  TargetSink& sink = *static_cast<TargetSink*>(context);
  uint32_t room = MAX_LINK_TARGET - sink.length;
  if (count > room) {
    sink.overflowed = true;
    count = room;
  }
  std::memcpy(sink.bytes + sink.length, bytes, count);
  sink.length += count;
}

// Reads the entry's data, the link's target, into target (room for
// MAX_LINK_TARGET bytes): its length. Data that decodes to more, or whose
// CRC is not the header's, is damaged (fatal, as for a file).
uint32_t ReadLinkTarget(char* target) {
  TargetSink sink = {reinterpret_cast<uint8_t*>(target), 0, false};
  const DecoderIo io = {ReadLinkData, WriteTarget, &sink};
  state.inputCount = 0;
  bool undecodable = false;
  if (state.entry.method == METHOD_DEFLATED) {
    // The window moves on here, which the entries decoded ahead did not
    // expect: they are decoded again after this one.
    StopEntriesAhead();
    undecodable = DecodeStream(state.decoder, io) != DECODE_OK;
  } else {
    const uint8_t* bytes;
    while (uint32_t n = ReadEntryData(&bytes)) WriteTarget(&sink, bytes, n);
  }
  state.crc = 0xFFFFFFFF;
  UpdateCrc(sink.bytes, sink.length);
  state.crc = ~state.crc;
  if (state.crc != state.entry.crc32 || undecodable || sink.overflowed) {
    if (undecodable) NoteUndecodable();
    ReportBadCrc();
  }
  return sink.length;
}

}  // namespace

bool TakeLinkEntry() {
  if (!BuildTargetPath()) return false;
  if (!DosMakesLinks()) {
    RefuseEntry(MSG_LINK_SKIPPED);
    return false;
  }
  if (CheckInUse(state.entryPath)) return false;
  OemToAnsi(state.entryPath, state.entryPathAnsi);
  // A target too long, or none, is refused unread.
  if (state.entry.compressedSize == 0 || state.entry.uncompressedSize == 0 ||
      state.entry.uncompressedSize > MAX_LINK_TARGET) {
    RefuseEntry(MSG_UNSAFE_NAME);
    return false;
  }
  if (state.entry.method != METHOD_STORED && state.entry.method != METHOD_DEFLATED) {
    ReportFatal(MessageText(MSG_UNSUPPORTED_METHOD));
  }
  char target[MAX_LINK_TARGET + 1];
  uint32_t length = ReadLinkTarget(target);
  target[length] = '\0';
  if (length == 0 || std::strlen(target) != length || !IsSafeTarget(target, length)) {
    RefuseEntry(MSG_UNSAFE_NAME);
    return true;
  }
  RememberLink(state.entryPath, target);
  return true;
}

void MakeLink(const char* target) {
  OemToAnsi(state.entryPath, state.entryPathAnsi);
  // The link's own name passes the checks of a file's, at the moment it is
  // made: no link on the way, the folders there.
  if (!AvoidLinksOnTheWay() || !CreateFolders()) return;
  // What is at its name: a folder is never replaced (as for a file, the
  // link cannot be made); a file or a link there, even one leading nowhere,
  // is asked about.
  DOSFINDDATA found;
  BOOL replace = FALSE;
  bool link = DosIsLink(state.entryPath) != FALSE;
  if (!link && DosFindFirst(state.entryPath, DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY, &found) == 0) {
    if (found.attribute & DOS_ATTR_DIRECTORY) {
      ReportFatalAbout(MSG_CANT_CREATE, state.entryPathAnsi);
    }
    link = true;
  }
  if (link) {
    if (!state.overwriteAll && !AskOverwrite()) return;
    replace = TRUE;
  }
  int error = DosMakeLink(state.entryPath, target, replace);
  // Something came at the name since it was looked at: asked about as well.
  if (error == DOS_FILE_EXISTS && !replace) {
    if (!state.overwriteAll && !AskOverwrite()) return;
    error = DosMakeLink(state.entryPath, target, TRUE);
  }
  if (error != 0) {
    ReportFatalAbout(MSG_CANT_CREATE, state.entryPathAnsi);
  }
  state.extractedCount++;
}
