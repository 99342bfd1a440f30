#include "tools/pack/zip_input.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "platform/common/utf8.h"
#include "tools/pack/codepage.h"
#include "tools/pack/entry_name.h"
#include "tools/pack/fail.h"
#include "tools/pack/package_file.h"

namespace {

constexpr size_t MAX_COMMENT = 0xFFFF;
constexpr size_t PIECE_SIZE = 65536;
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
// after an archive are dropped).
EndRecord FindEndRecord(const InputFile& file) {
  size_t tailSize = static_cast<size_t>(std::min<uint64_t>(file.size, END_RECORD_SIZE + MAX_COMMENT));
  uint64_t tailStart = file.size - tailSize;
  std::string tail = ReadAt(file, tailStart, tailSize);
  size_t best = std::string::npos;
  for (size_t at = tailSize >= END_RECORD_SIZE ? tailSize - END_RECORD_SIZE + 1 : 0; at-- > 0;) {
    if (Get32(tail, at) != END_SIGNATURE) continue;
    size_t end = at + END_RECORD_SIZE + Get16(tail, at + END_COMMENT_LENGTH);
    if (end == tailSize) {
      best = at;
      break;
    }
    if (end < tailSize && best == std::string::npos) best = at;
  }
  if (best == std::string::npos) Fail(Printable(file.path) + ": not a ZIP file (no end record)");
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
  Fail(where + ": ZIP64, which the stub cannot read (Info-ZIP zip writes none with -fz-)");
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
void CheckLocalAgrees(const std::string& header, const std::string& localName, const std::string& rawName,
                      const CentralRecord& r, const std::string& where) {
  std::string disagree = where + ": local header and central directory disagree on the ";
  if (localName != rawName) Fail(disagree + "name");
  if (Get16(header, LOCAL_METHOD) != r.method) Fail(disagree + "compression method");
  bool streamed = (Get16(header, LOCAL_FLAGS) & FLAG_DATA_DESCRIPTOR) != 0;
  struct Field {
    size_t at;
    uint32_t central;
    const char* what;
  };
  const Field fields[] = {{LOCAL_CRC32, r.crc32, "CRC-32"},
                          {LOCAL_COMPRESSED_SIZE, r.compressedSize, "compressed size"},
                          {LOCAL_UNCOMPRESSED_SIZE, r.uncompressedSize, "uncompressed size"}};
  for (const Field& f : fields) {
    uint32_t local = Get32(header, f.at);
    if (local != f.central && !(streamed && local == 0)) Fail(disagree + f.what);
  }
}

// The entry's data read through: stored data as it is, deflated data through
// zlib, which must end its stream exactly at the end of the compressed size
// (the stub reads no further, and nothing after it). What comes out must be
// the declared size and CRC.
void CheckData(const InputFile& file, const ZipEntry& e, const std::string& where) {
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

  if (r.compressedSize == MARK32 || r.uncompressedSize == MARK32 || localOffset == MARK32 || disk == MARK16) {
    FailZip64(where);
  }
  if (disk != 0) Fail(where + ": on another disk of a multi-disk archive");
  if (r.flags & (FLAG_ENCRYPTED | FLAG_STRONG_ENCRYPTION)) Fail(where + ": encrypted, which the stub cannot extract");
  if (r.method != METHOD_STORED && r.method != METHOD_DEFLATED) {
    Fail(where + ": compression method " + std::to_string(r.method) + "; the stub takes only stored (0) and deflated (8)");
  }
  CheckStoredName(name, where);
  r.name = name;
  char last = r.name.back();
  if ((last == '/' || last == '\\') && r.compressedSize != 0) Fail(where + ": folder entry that holds data");
  if (r.method == METHOD_STORED && r.compressedSize != r.uncompressedSize) Fail(where + ": stored entry whose two sizes differ");

  CheckExtraBlocks(extra, where, "central directory");
  // ZIP64 fields say nothing once every size is real; Unicode Path fields
  // are made anew for the name as stored, padding for the package made. Bit 11 covers the comment too, so
  // a code page 437 comment is converted with the name.
  std::string unicodePath = UnicodePathExtra(r.name, r.name);
  std::string keptExtra = WithoutExtra(WithoutExtra(WithoutExtra(extra, EXTRA_ZIP64), EXTRA_UNICODE_PATH), EXTRA_PADDING);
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
  CheckLocalAgrees(header, ReadAt(file, static_cast<uint64_t>(local) + LOCAL_RECORD_SIZE, localNameLength), raw, r,
                   where);
  std::string localExtra = ReadAt(file, static_cast<uint64_t>(local) + LOCAL_RECORD_SIZE + localNameLength, localExtraLength);
  CheckExtraBlocks(localExtra, where, "local header");
  localExtra = unicodePath + WithoutExtra(WithoutExtra(localExtra, EXTRA_ZIP64), EXTRA_UNICODE_PATH);
  e.localExtra = CheckedExtra(localExtra, where);
  e.dataOffset = static_cast<uint64_t>(local) + LOCAL_RECORD_SIZE + localNameLength + localExtraLength;
  if (e.dataOffset + r.compressedSize > centralStart) Fail(where + ": data runs into the central directory");
  CheckData(file, e, where);
  return e;
}

}  // namespace

ZipInput ReadZip(const std::string& path) {
  ZipInput zip;
  zip.file = OpenInput(path);
  const InputFile& file = zip.file;
  std::string name = Printable(path);
  EndRecord end = FindEndRecord(file);
  if (end.offset >= ZIP64_LOCATOR_SIZE &&
      Get32(ReadAt(file, end.offset - ZIP64_LOCATOR_SIZE, ZIP_SIGNATURE_SIZE), 0) == ZIP64_LOCATOR_SIGNATURE) {
    FailZip64(name);
  }
  if (end.disk == MARK16 || end.centralDisk == MARK16 || end.entriesHere == MARK16 || end.entries == MARK16 ||
      end.centralSize == MARK32 || end.centralOffset == MARK32) {
    FailZip64(name);
  }
  if (end.disk != 0 || end.centralDisk != 0 || end.entriesHere != end.entries) {
    Fail(name + ": part of a multi-disk archive");
  }
  if (end.centralSize > end.offset) Fail(name + ": damaged central directory");
  // Where the directory really is; the difference to where the end record
  // says it is shifts every offset (an archive with bytes put before it).
  uint64_t centralStart = end.offset - end.centralSize;
  int64_t shift = static_cast<int64_t>(centralStart) - static_cast<int64_t>(end.centralOffset);
  std::string central = ReadAt(file, centralStart, end.centralSize);
  size_t at = 0;
  for (uint16_t i = 0; i < end.entries; i++) zip.entries.push_back(ReadEntry(file, central, at, shift, centralStart));
  if (at + ZIP_SIGNATURE_SIZE <= central.size() && Get32(central, at) == CENTRAL_SIGNATURE) {
    Fail(name + ": more entries than its end record counts (ZIP64?)");
  }
  zip.comment = ReadAt(file, end.offset + END_RECORD_SIZE, end.commentLength);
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
