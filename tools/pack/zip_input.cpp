#include "tools/pack/zip_input.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/common/utf8.h"
#include "tools/pack/codepage.h"
#include "tools/pack/entry_name.h"
#include "tools/pack/fail.h"
#include "tools/pack/package_file.h"

namespace {

constexpr size_t MAX_COMMENT = 0xFFFF;
constexpr size_t PIECE_SIZE = 65536;
// Of an entry's data, what a check of a link's target needs: one byte past
// the longest target.
constexpr size_t MAX_KEPT_CONTENT = MAX_LINK_TARGET + 1;
constexpr uint16_t MARK16 = 0xFFFF;  // ZIP64: the real value is elsewhere
constexpr uint32_t MARK32 = 0xFFFFFFFF;

struct EndRecord {
  uint64_t offset;
  uint16_t disk;
  uint16_t centralDisk;
  uint16_t entriesHere;
  uint16_t entries;
  uint32_t centralSize;
  uint32_t centralOffset;
  uint16_t commentLength;
};

// The end record: the last one whose comment fits the file exactly, or
// failing that the last one whose comment fits at all (bytes appended
// after an archive are dropped). Info-ZIP's unzip takes the last signature
// whatever its comment length says: where that is another record, the file
// holds two archives and the one packed would not be the one unzip lists.
EndRecord FindEndRecord(const InputFile& file) {
  size_t tailSize = static_cast<size_t>(std::min<uint64_t>(file.size, END_RECORD_SIZE + MAX_COMMENT));
  uint64_t tailStart = file.size - tailSize;
  std::string tail = ReadAt(file, tailStart, tailSize);
  size_t best = std::string::npos;
  size_t last = std::string::npos;
  for (size_t at = tailSize >= END_RECORD_SIZE ? tailSize - END_RECORD_SIZE + 1 : 0; at-- > 0;) {
    if (Get32(tail, at) != END_SIGNATURE) continue;
    if (last == std::string::npos) last = at;
    size_t end = at + END_RECORD_SIZE + Get16(tail, at + END_COMMENT_LENGTH);
    if (end == tailSize) {
      best = at;
      break;
    }
    if (end < tailSize && best == std::string::npos) best = at;
  }
  std::string name = Printable(file.path);
  if (last == std::string::npos) Fail(name + ": not a ZIP file (no end record)");
  if (best != last) {
    Fail(name + ": ambiguous: unzip reads the end record at byte " + std::to_string(tailStart + last) +
         (best == std::string::npos ? ", whose comment runs past the end of the file"
                                    : ", not the one at byte " + std::to_string(tailStart + best)));
  }
  return EndRecord{tailStart + best,
                   Get16(tail, best + END_DISK),
                   Get16(tail, best + END_CENTRAL_DISK),
                   Get16(tail, best + END_DISK_ENTRIES),
                   Get16(tail, best + END_ENTRIES),
                   Get32(tail, best + END_CENTRAL_SIZE),
                   Get32(tail, best + END_CENTRAL_OFFSET),
                   Get16(tail, best + END_COMMENT_LENGTH)};
}

[[noreturn]] void FailZip64(const std::string& where) {
  Fail(where + ": ZIP64 sizes or offsets past 4 GB, which the stub cannot read");
}

// ZIP64 fields hold a value that does not fit its 32-bit (or 16-bit) field,
// which then holds all ones. Archives written without knowing the sizes
// ahead (zip reading standard input, Python's force_zip64) use them for
// values that do fit: those are taken, and the package needs no ZIP64.
struct Zip64Values {
  std::string field;  // the ZIP64 field's data, 8 bytes a value
  size_t at = 0;
  std::string where;
};

Zip64Values FindZip64(const std::string& extra, const std::string& where) {
  Zip64Values v;
  v.where = where;
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    size_t length = Get16(extra, at + 2);
    if (at + 4 + length > extra.size()) break;
    if (Get16(extra, at) == EXTRA_ZIP64) {
      v.field = extra.substr(at + 4, length);
      break;
    }
    at += 4 + length;
  }
  return v;
}

// The next value of the field, which must fit in 32 bits less one.
uint32_t NextZip64(Zip64Values& v) {
  if (v.at + 8 > v.field.size()) Fail(v.where + ": ZIP64 field missing or too short");
  uint64_t value = Get32(v.field, v.at) | static_cast<uint64_t>(Get32(v.field, v.at + 4)) << 32;
  v.at += 8;
  if (value >= MARK32) FailZip64(v.where);
  return static_cast<uint32_t>(value);
}

bool IsAscii(const std::string& s) {
  for (char c : s) {
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

// Hosts whose tools store names in code page 437: MS-DOS (FAT), OS/2
// (HPFS), Windows NT (NTFS) and VFAT. Other hosts store their own
// character set; a name from them that reads as UTF-8 is taken as UTF-8,
// as Info-ZIP's unzip does on such systems.
bool OemHost(uint16_t versionMadeBy) {
  uint8_t host = static_cast<uint8_t>(versionMadeBy >> 8);
  return host == 0 || host == 6 || host == 11 || host == 14;
}

// The Unicode Path subfield's name, when it belongs to this stored name.
bool UnicodePathName(const std::string& extra, const std::string& raw, std::string& name) {
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    size_t length = Get16(extra, at + 2);
    if (at + 4 + length > extra.size()) return false;
    if (Get16(extra, at) == EXTRA_UNICODE_PATH && length >= 5 && extra[at + 4] == 1) {
      uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
      name = extra.substr(at + 9, length - 5);
      return Get32(extra, at + 5) == crc && utf8::IsWellFormed(name);
    }
    at += 4 + length;
  }
  return false;
}

std::string Hex32(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The stub trusts the local header (the walk never reads the directory), and
// the package gets local headers written from the central record: so the
// two must tell the same story, or the package would not be what every
// other unzip program sees. With bit 3 the local CRC and sizes may be zero,
// their real values following the data.
void CheckLocalAgrees(const std::string& header, const std::string& localName, const std::string& localExtra,
                      const std::string& rawName, const CentralRecord& r, const std::string& where) {
  std::string disagree = where + ": local header and central directory disagree on the ";
  if (localName != rawName) Fail(disagree + "name");
  if (Get16(header, LOCAL_METHOD) != r.method) Fail(disagree + "compression method");
  bool streamed = (Get16(header, LOCAL_FLAGS) & FLAG_DATA_DESCRIPTOR) != 0;
  uint32_t compressed = Get32(header, LOCAL_COMPRESSED_SIZE);
  uint32_t uncompressed = Get32(header, LOCAL_UNCOMPRESSED_SIZE);
  // A local ZIP64 field holds both sizes, the uncompressed first.
  if (compressed == MARK32 || uncompressed == MARK32) {
    Zip64Values zip64 = FindZip64(localExtra, where + " (local header)");
    uint32_t realUncompressed = NextZip64(zip64);
    uint32_t realCompressed = NextZip64(zip64);
    if (uncompressed == MARK32) uncompressed = realUncompressed;
    if (compressed == MARK32) compressed = realCompressed;
  }
  struct Field {
    uint32_t local;
    uint32_t central;
    const char* what;
  };
  const Field fields[] = {{Get32(header, LOCAL_CRC32), r.crc32, "CRC-32"},
                          {compressed, r.compressedSize, "compressed size"},
                          {uncompressed, r.uncompressedSize, "uncompressed size"}};
  for (const Field& f : fields) {
    if (f.local != f.central && !(streamed && f.local == 0)) Fail(disagree + f.what);
  }
}

// The entry's data read through: stored data as it is, deflated data through
// zlib, which must end its stream exactly at the end of the compressed size
// (the stub reads no further, and nothing after it). What comes out must be
// the declared size and CRC.
void CheckData(const InputFile& file, const ZipEntry& e, const std::string& where, std::string* content = nullptr) {
  const CentralRecord& r = e.record;
  uLong crc = crc32_z(0, nullptr, 0);
  uint64_t produced = 0;
  uint64_t left = r.compressedSize;
  uint64_t from = e.dataOffset;
  std::string piece;
  auto ReadPiece = [&]() {
    piece = ReadAt(file, from, static_cast<size_t>(std::min<uint64_t>(left, PIECE_SIZE)));
    from += piece.size();
    left -= piece.size();
  };
  if (r.method == METHOD_STORED) {
    while (left > 0) {
      ReadPiece();
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
      produced += piece.size();
      if (content && content->size() < MAX_KEPT_CONTENT) content->append(piece, 0, MAX_KEPT_CONTENT - content->size());
    }
  } else {
    z_stream z = {};
    if (inflateInit2(&z, -15) != Z_OK) Fail(where + ": not enough memory to check its data");
    std::string out(PIECE_SIZE, '\0');
    std::string problem;
    for (;;) {
      if (z.avail_in == 0 && left > 0) {
        ReadPiece();
        z.next_in = reinterpret_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(piece.size());
      }
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      int status = inflate(&z, Z_NO_FLUSH);
      size_t n = out.size() - z.avail_out;
      crc = crc32_z(crc, reinterpret_cast<const Bytef*>(out.data()), n);
      produced += n;
      if (content && content->size() < MAX_KEPT_CONTENT) {
        content->append(out, 0, std::min(n, MAX_KEPT_CONTENT - content->size()));
      }
      if (status == Z_STREAM_END) {
        if (z.avail_in > 0 || left > 0) problem = "its stream ends before its compressed size";
        break;
      }
      if (status != Z_OK && status != Z_BUF_ERROR) {
        problem = z.msg ? z.msg : "zlib error " + std::to_string(status);
        break;
      }
      // No input left and the output not full: the stream wants more.
      if (z.avail_in == 0 && left == 0 && z.avail_out > 0) {
        problem = "its stream is cut short";
        break;
      }
    }
    inflateEnd(&z);
    if (!problem.empty()) Fail(where + ": deflated data does not decode (" + problem + ")");
  }
  if (produced != r.uncompressedSize) {
    Fail(where + ": its data decodes to " + std::to_string(produced) + " bytes, the central directory says " +
         std::to_string(r.uncompressedSize));
  }
  if (crc != r.crc32) {
    Fail(where + ": its data has the CRC-32 " + Hex32(static_cast<uint32_t>(crc)) + ", the central directory says " +
         Hex32(r.crc32));
  }
}

// An extra field is a row of blocks, each with its length: one that claims
// more than the field holds is damage other unzip programs report.
void CheckExtraBlocks(const std::string& extra, const std::string& where, const char* record) {
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    size_t length = Get16(extra, at + 2);
    if (at + 4 + length > extra.size()) Fail(where + ": damaged extra field in the " + record);
    at += 4 + length;
  }
}

std::string CheckedExtra(const std::string& extra, const std::string& where) {
  if (extra.size() > 0xFFFF) Fail(where + ": extra field too long");
  return extra;
}

// Reads one central record at `at` of the directory and the local header
// it points to.
ZipEntry ReadEntry(const InputFile& file, const std::string& central, size_t& at, int64_t shift, uint64_t centralStart) {
  std::string corrupt = Printable(file.path) + ": damaged central directory";
  if (at + CENTRAL_RECORD_SIZE > central.size() || Get32(central, at) != CENTRAL_SIGNATURE) Fail(corrupt);
  ZipEntry e;
  CentralRecord& r = e.record;
  r.versionMadeBy = Get16(central, at + CENTRAL_VERSION_MADE_BY);
  r.versionNeeded = Get16(central, at + CENTRAL_VERSION_NEEDED);
  r.flags = Get16(central, at + CENTRAL_FLAGS);
  r.method = Get16(central, at + CENTRAL_METHOD);
  r.modTime = Get16(central, at + CENTRAL_MOD_TIME);
  r.modDate = Get16(central, at + CENTRAL_MOD_DATE);
  r.crc32 = Get32(central, at + CENTRAL_CRC32);
  r.compressedSize = Get32(central, at + CENTRAL_COMPRESSED_SIZE);
  r.uncompressedSize = Get32(central, at + CENTRAL_UNCOMPRESSED_SIZE);
  size_t nameLength = Get16(central, at + CENTRAL_NAME_LENGTH);
  size_t extraLength = Get16(central, at + CENTRAL_EXTRA_LENGTH);
  size_t commentLength = Get16(central, at + CENTRAL_COMMENT_LENGTH);
  uint16_t disk = Get16(central, at + CENTRAL_DISK);
  r.internalAttributes = Get16(central, at + CENTRAL_INTERNAL_ATTRIBUTES);
  r.externalAttributes = Get32(central, at + CENTRAL_EXTERNAL_ATTRIBUTES);
  uint32_t localOffset = Get32(central, at + CENTRAL_LOCAL_OFFSET);
  at += CENTRAL_RECORD_SIZE;
  if (at + nameLength + extraLength + commentLength > central.size()) Fail(corrupt);
  std::string raw = central.substr(at, nameLength);
  std::string extra = central.substr(at + nameLength, extraLength);
  r.comment = central.substr(at + nameLength + extraLength, commentLength);
  at += nameLength + extraLength + commentLength;

  // The name: UTF-8 when flagged or when a Unicode Path field or the host
  // says so, code page 437 otherwise. The package stores it in UTF-8, the
  // stub's character set, with bit 11 where it is not plain ASCII.
  std::string name;
  bool wasUtf8 = (r.flags & FLAG_UTF8) != 0;
  if (wasUtf8) {
    if (!utf8::IsWellFormed(raw)) Fail(Printable(file.path) + ": entry " + Printable(raw) + ": name flagged UTF-8 is not UTF-8");
    name = raw;
  } else if (UnicodePathName(extra, raw, name)) {
  } else if (!OemHost(r.versionMadeBy) && !IsAscii(raw) && utf8::IsWellFormed(raw)) {
    name = raw;
  } else {
    name = Utf8FromCp437(raw);
  }
  std::string where = Printable(file.path) + ": entry " + (name.empty() ? "\"\"" : Printable(name));

  CheckExtraBlocks(extra, where, "central directory");
  // The central ZIP64 field holds the values whose fields are all ones, in
  // this order.
  if (r.uncompressedSize == MARK32 || r.compressedSize == MARK32 || localOffset == MARK32 || disk == MARK16) {
    Zip64Values zip64 = FindZip64(extra, where);
    if (r.uncompressedSize == MARK32) r.uncompressedSize = NextZip64(zip64);
    if (r.compressedSize == MARK32) r.compressedSize = NextZip64(zip64);
    if (localOffset == MARK32) localOffset = NextZip64(zip64);
    if (disk == MARK16) FailZip64(where);
  }
  if (disk != 0) Fail(where + ": on another disk of a multi-disk archive");
  if (r.flags & (FLAG_ENCRYPTED | FLAG_STRONG_ENCRYPTION)) Fail(where + ": encrypted, which the stub cannot extract");
  if (r.method != METHOD_STORED && r.method != METHOD_DEFLATED) {
    Fail(where + ": compression method " + std::to_string(r.method) + "; the stub takes only stored (0) and deflated (8)");
  }
  CheckStoredName(name, where);
  r.name = name;
  char last = r.name.back();
  bool folder = last == '/' || last == '\\';
  // jar deflates its folder entries: the empty deflate stream, which holds
  // nothing (the data check below makes sure of it).
  if (folder && r.uncompressedSize != 0) Fail(where + ": folder entry that holds data");
  if (r.method == METHOD_STORED && r.compressedSize != r.uncompressedSize) Fail(where + ": stored entry whose two sizes differ");
  // ZIP64 fields say nothing once every size is real; Unicode Path fields
  // are made anew for the name as stored, padding for the package made. Bit 11 covers the comment too, so
  // a code page 437 comment is converted with the name.
  std::string unicodePath = UnicodePathExtra(r.name, r.name);
  std::string keptExtra =
      WithoutExtra(WithoutExtra(WithoutExtra(WithoutExtra(extra, EXTRA_ZIP64), EXTRA_UNICODE_PATH), EXTRA_PADDING),
                   EXTRA_UNIX_MODE);
  r.flags &= static_cast<uint16_t>(~(FLAG_DATA_DESCRIPTOR | FLAG_UTF8));
  if (wasUtf8 || NameFlags(r.name) != 0) {
    if (!wasUtf8) r.comment = Utf8FromCp437(r.comment);
    r.flags |= FLAG_UTF8;
  }
  r.extra = CheckedExtra(unicodePath + keptExtra, where);

  int64_t local = static_cast<int64_t>(localOffset) + shift;
  if (local < 0 || static_cast<uint64_t>(local) + LOCAL_RECORD_SIZE > centralStart) Fail(where + ": local header missing");
  std::string header = ReadAt(file, static_cast<uint64_t>(local), LOCAL_RECORD_SIZE);
  if (Get32(header, 0) != LOCAL_SIGNATURE) Fail(where + ": local header missing");
  if (Get16(header, LOCAL_FLAGS) & (FLAG_ENCRYPTED | FLAG_STRONG_ENCRYPTION)) Fail(where + ": encrypted, which the stub cannot extract");
  uint64_t localNameLength = Get16(header, LOCAL_NAME_LENGTH);
  uint64_t localExtraLength = Get16(header, LOCAL_EXTRA_LENGTH);
  std::string localExtra = ReadAt(file, static_cast<uint64_t>(local) + LOCAL_RECORD_SIZE + localNameLength, localExtraLength);
  CheckExtraBlocks(localExtra, where, "local header");
  CheckLocalAgrees(header, ReadAt(file, static_cast<uint64_t>(local) + LOCAL_RECORD_SIZE, localNameLength), localExtra,
                   raw, r, where);
  // The mode field is korvex-pack's own: made anew from the central record,
  // whatever the input's local header holds.
  uint16_t mode = UnixModeOf(r);
  localExtra = unicodePath +
               WithoutExtra(WithoutExtra(WithoutExtra(localExtra, EXTRA_ZIP64), EXTRA_UNICODE_PATH), EXTRA_UNIX_MODE) +
               (mode ? UnixModeExtra(mode) : "");
  e.localExtra = CheckedExtra(localExtra, where);
  e.dataOffset = static_cast<uint64_t>(local) + LOCAL_RECORD_SIZE + localNameLength + localExtraLength;
  if (e.dataOffset + r.compressedSize > centralStart) Fail(where + ": data runs into the central directory");
  bool link = (mode & UNIX_TYPE_MASK) == UNIX_TYPE_LINK;
  if (link && folder) Fail(where + ": symbolic link named as a folder");
  std::string content;
  CheckData(file, e, where, link ? &content : nullptr);
  if (link) CheckLinkTarget(content, where);
  e.link = link;
  if (folder) {
    r.method = METHOD_STORED;
    r.compressedSize = 0;
  }
  // What extracting the entry as the package holds it needs, whatever the
  // input said (unzip passes over an entry that asks for a later version).
  r.versionNeeded = VersionNeeded(r.method, folder);
  return e;
}

uint64_t Get64(const std::string& s, size_t at) { return Get32(s, at) | static_cast<uint64_t>(Get32(s, at + 4)) << 32; }

// An end record's field that is all ones takes the ZIP64 value; any other
// must be the same.
template <typename Field>
void TakeZip64Value(Field& field, uint64_t value, const std::string& disagree) {
  if (field == static_cast<Field>(~Field{0})) {
    field = static_cast<Field>(value);
  } else if (field != value) {
    Fail(disagree);
  }
}

// The ZIP64 end record, found through the locator in front of the end
// record. Its values stand in for the end record's fields that are all ones
// (they must fit those fields: the package has no ZIP64), and the central
// directory ends where it starts, which is returned.
uint64_t TakeZip64EndRecord(const InputFile& file, EndRecord& end) {
  constexpr size_t RECORD_SIZE = 56;  // without extensible data
  std::string name = Printable(file.path);
  std::string damaged = name + ": damaged ZIP64 end record";
  uint64_t locatorAt = end.offset - ZIP64_LOCATOR_SIZE;
  std::string locator = ReadAt(file, locatorAt, ZIP64_LOCATOR_SIZE);
  if (Get32(locator, 4) != 0 || Get32(locator, 16) != 1) Fail(name + ": part of a multi-disk archive");
  // The record lies right in front of the locator: where the locator says,
  // or, in an archive with bytes put before it, one record's size before.
  uint64_t recordAt = Get64(locator, 8);
  std::string record;
  if (recordAt < locatorAt && locatorAt - recordAt >= RECORD_SIZE) {
    record = ReadAt(file, recordAt, RECORD_SIZE);
    if (Get32(record, 0) != ZIP64_END_SIGNATURE || recordAt + 12 + Get64(record, 4) != locatorAt) record.clear();
  }
  if (record.empty()) {
    if (locatorAt < RECORD_SIZE) Fail(damaged);
    recordAt = locatorAt - RECORD_SIZE;
    record = ReadAt(file, recordAt, RECORD_SIZE);
    if (Get32(record, 0) != ZIP64_END_SIGNATURE || Get64(record, 4) != RECORD_SIZE - 12) Fail(damaged);
  }
  if (Get32(record, 16) != 0 || Get32(record, 20) != 0 || Get64(record, 24) != Get64(record, 32)) {
    Fail(name + ": part of a multi-disk archive");
  }
  uint64_t entries = Get64(record, 32);
  uint64_t centralSize = Get64(record, 40);
  uint64_t centralOffset = Get64(record, 48);
  if (entries >= MARK16 || centralSize >= MARK32 || centralOffset >= MARK32) FailZip64(name);
  std::string disagree = name + ": its end record and ZIP64 end record disagree";
  TakeZip64Value(end.entries, entries, disagree);
  TakeZip64Value(end.entriesHere, entries, disagree);
  TakeZip64Value(end.centralSize, centralSize, disagree);
  TakeZip64Value(end.centralOffset, centralOffset, disagree);
  if (end.disk == MARK16) end.disk = 0;
  if (end.centralDisk == MARK16) end.centralDisk = 0;
  return recordAt;
}

// Links are made at the end of a run: an entry below a link's name would
// be written into a folder of that name, and the link then not made (unzip
// does the same), or with another program written through the link.
void CheckNothingBelowLinks(const ZipInput& zip, const std::string& name) {
  auto Slashed = [](std::string s) {
    for (char& c : s) {
      if (c == '\\') c = '/';
    }
    return s;
  };
  std::set<std::string> links;
  for (const ZipEntry& e : zip.entries) {
    if (e.link) links.insert(Slashed(e.record.name));
  }
  if (links.empty()) return;
  for (const ZipEntry& e : zip.entries) {
    std::string entry = Slashed(e.record.name);
    for (size_t slash = entry.find('/'); slash != std::string::npos; slash = entry.find('/', slash + 1)) {
      auto link = links.find(entry.substr(0, slash));
      if (link != links.end()) {
        Fail(name + ": entry " + Printable(e.record.name) + " lies below the symbolic link " + Printable(*link));
      }
    }
  }
}

}  // namespace

ZipInput ReadZip(const std::string& path) {
  ZipInput zip;
  zip.file = OpenInput(path);
  const InputFile& file = zip.file;
  std::string name = Printable(path);
  EndRecord end = FindEndRecord(file);
  uint64_t directoryEnd = end.offset;
  if (end.offset >= ZIP64_LOCATOR_SIZE &&
      Get32(ReadAt(file, end.offset - ZIP64_LOCATOR_SIZE, ZIP_SIGNATURE_SIZE), 0) == ZIP64_LOCATOR_SIGNATURE) {
    directoryEnd = TakeZip64EndRecord(file, end);
  }
  if (end.disk == MARK16 || end.centralDisk == MARK16 || end.entriesHere == MARK16 || end.entries == MARK16 ||
      end.centralSize == MARK32 || end.centralOffset == MARK32) {
    FailZip64(name);
  }
  if (end.disk != 0 || end.centralDisk != 0 || end.entriesHere != end.entries) {
    Fail(name + ": part of a multi-disk archive");
  }
  if (end.entries == 0) Fail(name + ": no entries; nothing to pack");
  if (end.centralSize > directoryEnd) Fail(name + ": damaged central directory");
  // Where the directory really is; the difference to where the end record
  // says it is shifts every offset (an archive with bytes put before it).
  uint64_t centralStart = directoryEnd - end.centralSize;
  int64_t shift = static_cast<int64_t>(centralStart) - static_cast<int64_t>(end.centralOffset);
  std::string central = ReadAt(file, centralStart, end.centralSize);
  size_t at = 0;
  for (uint16_t i = 0; i < end.entries; i++) {
    zip.entries.push_back(ReadEntry(file, central, at, shift, centralStart));
  }
  if (at + ZIP_SIGNATURE_SIZE <= central.size() && Get32(central, at) == CENTRAL_SIGNATURE) {
    Fail(name + ": more entries than its end record counts (ZIP64?)");
  }
  zip.comment = ReadAt(file, end.offset + END_RECORD_SIZE, end.commentLength);
  CheckNothingBelowLinks(zip, name);
  return zip;
}

void WriteZipEntries(ZipInput& zip, std::vector<CentralRecord>& records) {
  for (ZipEntry& e : zip.entries) {
    e.record.localOffset = Offset32(PackageSize());
    WritePackage(LocalHeaderBytes(e.record, e.localExtra));
    uint64_t left = e.record.compressedSize;
    uint64_t from = e.dataOffset;
    while (left > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(left, PIECE_SIZE));
      WritePackage(ReadAt(zip.file, from, n));
      from += n;
      left -= n;
    }
    records.push_back(e.record);
  }
  CloseInput(zip.file);
}
