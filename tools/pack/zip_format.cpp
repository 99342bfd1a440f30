/*
 * Serializes ZIP records into little-endian byte strings and appends the central directory and end
 * record to the package being written. Local and central headers share one helper for their common
 * fields, so the two records cannot drift apart. Extra fields are handled as runs of subfields,
 * each a 2-byte id and a 2-byte length followed by its data. WithoutExtra drops subfields, while
 * UnicodePathExtra and UnixModeExtra build them. WriteCentralDirectory must run after every entry
 * is written, because it takes offsets from PackageSize().
 */
#include "tools/pack/zip_format.h"

#include <zlib.h>

#include "tools/pack/fail.h"
#include "tools/pack/package_file.h"

uint16_t Get16(const std::string& s, size_t at) { return Le16(reinterpret_cast<const uint8_t*>(s.data()) + at); }

uint32_t Get32(const std::string& s, size_t at) { return Le32(reinterpret_cast<const uint8_t*>(s.data()) + at); }

void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

void Put32(std::string& s, uint32_t v) {
  // Low half first, so 0x12345678 appends the bytes 78 56 34 12.
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

namespace {

// The fields a local header repeats of its central record, from the
// version needed to the name's length, in the order both records hold them.
void PutSharedFields(std::string& s, const CentralRecord& r) {
  Put16(s, r.versionNeeded);
  Put16(s, r.flags);
  Put16(s, r.method);
  Put16(s, r.modTime);
  Put16(s, r.modDate);
  Put32(s, r.crc32);
  Put32(s, r.compressedSize);
  Put32(s, r.uncompressedSize);
  Put16(s, static_cast<uint16_t>(r.name.size()));
}

}  // namespace

std::string LocalHeaderBytes(const CentralRecord& r, const std::string& localExtra) {
  std::string s;
  Put32(s, LOCAL_SIGNATURE);
  PutSharedFields(s, r);
  Put16(s, static_cast<uint16_t>(localExtra.size()));
  return s + r.name + localExtra;
}

namespace {

std::string CentralHeaderBytes(const CentralRecord& r) {
  std::string s;
  Put32(s, CENTRAL_SIGNATURE);
  Put16(s, r.versionMadeBy);
  PutSharedFields(s, r);
  Put16(s, static_cast<uint16_t>(r.extra.size()));
  Put16(s, static_cast<uint16_t>(r.comment.size()));
  Put16(s, 0);  // disk number
  Put16(s, r.internalAttributes);
  Put32(s, r.externalAttributes);
  Put32(s, r.localOffset);
  return s + r.name + r.extra + r.comment;
}

std::string EndRecordBytes(uint16_t entries, uint32_t centralSize, uint32_t centralOffset,
                           const std::string& comment) {
  std::string s;
  Put32(s, END_SIGNATURE);
  Put16(s, 0);  // this disk
  Put16(s, 0);  // the disk of the central directory
  Put16(s, entries);
  Put16(s, entries);
  Put32(s, centralSize);
  Put32(s, centralOffset);
  Put16(s, static_cast<uint16_t>(comment.size()));
  return s + comment;
}

}  // namespace

std::string WithoutExtra(const std::string& extra, uint16_t id) {
  std::string out;
  size_t at = 0;
  while (at + 4 <= extra.size()) {
    size_t length = Get16(extra, at + 2);
    if (at + 4 + length > extra.size()) break;
    // For example, with id 0x7075, a 6-byte subfield of that id is skipped and every other
    // subfield is copied whole, header included.
    if (Get16(extra, at) != id) out.append(extra, at, 4 + length);
    at += 4 + length;
  }
  return out + extra.substr(at);
}

std::string UnicodePathExtra(const std::string& storedName, const std::string& utf8Name) {
  // A pure ASCII name reads the same in any code page, so it gets no field.
  bool ascii = true;
  for (char c : storedName) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  if (ascii) return "";
  std::string s;
  Put16(s, EXTRA_UNICODE_PATH);
  // The length 5 counts the version byte and the 4-byte CRC; the UTF-8 name follows.
  Put16(s, static_cast<uint16_t>(5 + utf8Name.size()));
  s += '\x01';
  Put32(s, static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(storedName.data()), storedName.size())));
  return s + utf8Name;
}

uint16_t UnixModeOf(const CentralRecord& r) {
  // The host is the high byte of "version made by"; only a Unix host puts a mode in the high half
  // of the external attributes.
  if (r.versionMadeBy >> 8 != HOST_UNIX) return 0;
  return static_cast<uint16_t>(r.externalAttributes >> 16);
}

uint32_t ExternalAttributesOf(uint16_t mode) {
  constexpr uint32_t DOS_READ_ONLY = 0x01;
  constexpr uint32_t DOS_FOLDER = 0x10;
  constexpr uint16_t OWNER_WRITE = 0200;
  // Mode 040755 (a folder) gives 0x41ED in the high half and the DOS folder bit 0x10, so the
  // result is 0x41ED0010.
  uint32_t dos = (mode & UNIX_TYPE_MASK) == UNIX_TYPE_FOLDER ? DOS_FOLDER : 0;
  // A mode such as 0100444 lacks owner write (0200), so the entry is also marked read-only.
  if (!(mode & OWNER_WRITE)) dos |= DOS_READ_ONLY;
  return static_cast<uint32_t>(mode) << 16 | dos;
}

std::string UnixModeExtra(uint16_t mode) {
  std::string s;
  Put16(s, EXTRA_UNIX_MODE);
  Put16(s, UNIX_MODE_FIELD_SIZE);
  Put16(s, mode);
  return s;
}

uint32_t Offset32(uint64_t offset) {
  if (offset > MAX_OFFSET) Fail("the package would pass 4 GB, more than a ZIP without ZIP64 can hold");
  return static_cast<uint32_t>(offset);
}

uint32_t WriteCentralDirectory(std::vector<CentralRecord> records, std::string comment, uint64_t alignment) {
  if (records.size() > MAX_ENTRIES) {
    Fail(std::to_string(records.size()) + " entries, more than a ZIP without ZIP64 can hold (65535)");
  }
  // The final length is predicted before anything is written: the current size, every central
  // record with its variable parts, and the end record with its comment.
  uint64_t end = PackageSize() + END_RECORD_SIZE + comment.size();
  for (const CentralRecord& r : records) end += CENTRAL_RECORD_SIZE + r.name.size() + r.extra.size() + r.comment.size();
  // With end 1005 and alignment 8, missing is 3; that is too small for a field, so an 11-byte
  // field (4-byte header plus 7 zeros) brings the total to 1016.
  if (uint64_t missing = (alignment - end % alignment) % alignment; missing > 0) {
    if (records.empty()) {
      comment.append(missing, ' ');
    } else {
      // A field is 4 bytes at least: 1 to 3 missing take a whole step more.
      uint64_t field = missing < 4 ? missing + alignment : missing;
      std::string& extra = records.back().extra;
      Put16(extra, EXTRA_PADDING);
      Put16(extra, static_cast<uint16_t>(field - 4));
      extra.append(field - 4, '\0');
    }
    // The padded extra field or comment must still fit its 16-bit length.
    if (records.empty() ? comment.size() > 0xFFFF : records.back().extra.size() > 0xFFFF) {
      Fail("no room left to pad the package to a multiple of " + std::to_string(alignment) + " bytes");
    }
  }
  // The directory starts at the current end, because entries have already been written.
  uint32_t centralOffset = Offset32(PackageSize());
  for (const CentralRecord& r : records) WritePackage(CentralHeaderBytes(r));
  uint32_t endOffset = Offset32(PackageSize());
  // The entry count fits 16 bits after the check above.
  WritePackage(EndRecordBytes(static_cast<uint16_t>(records.size()), endOffset - centralOffset, centralOffset, comment));
  return endOffset;
}
