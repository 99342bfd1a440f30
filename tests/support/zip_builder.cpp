/*
 * Builds ZIP archives byte by byte for tests, using zlib for raw deflate, inflate and CRC-32.
 * BuildZip writes each entry's local header, data and optional descriptor into the archive while
 * collecting the matching central directory records in a separate string. It then appends that
 * directory and the end record, with every stored offset counted from base. The other helpers pack
 * and unpack DOS dates and times, locate a package's configuration block and build the Unix mode
 * extra field.
 */
#include "tests/support/zip_builder.h"

#include <zlib.h>

#include <ctime>
#include <stdexcept>

#include "base/format.h"
#include "tests/support/support.h"

namespace support {

uint32_t Crc32(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// windowBits -15 gives raw deflate with no zlib header or trailer, as ZIP stores it; the output is
// sized from deflateBound, so one Z_FINISH call must reach stream end, and any other result
// throws.
std::string RawDeflate(const std::string& data, int level, int strategy) {
  z_stream z = {};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Inflates in 64 KiB chunks until stream end, throwing on any return other than Z_OK or
// Z_STREAM_END.
std::string RawInflate(const std::string& data) {
  z_stream z = {};
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflateInit2");
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) throw std::runtime_error("inflate");
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

ZipArchive BuildZip(const std::vector<ZipEntry>& entries, uint32_t base, const std::string& comment) {
  ZipArchive zip;
  std::string central;
  for (const ZipEntry& e : entries) {
    // An explicit compressed body wins; otherwise method 8 is deflated and every other method
    // writes the data unchanged.
    std::string body = e.compressed ? *e.compressed : e.method == 8 ? RawDeflate(e.data) : e.data;
    uint32_t crc = e.crc32 ? *e.crc32 : Crc32(e.data);
    // The compressedSize override reaches only the local header; the central record and descriptor
    // always carry the real body size.
    uint32_t size = e.compressedSize ? *e.compressedSize : static_cast<uint32_t>(body.size());
    // Taken before the header is written, so it is this entry's own start, shifted by base.
    uint32_t offset = base + static_cast<uint32_t>(zip.bytes.size());
    // Bit 3 is forced on whenever a descriptor follows, on top of any flags given.
    uint16_t flags = static_cast<uint16_t>(e.flags | (e.descriptor ? 0x0008 : 0));

    std::string& out = zip.bytes;
    Put32(out, LOCAL_SIGNATURE);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, e.method);
    Put16(out, e.modTime);
    Put16(out, e.modDate);
    Put32(out, crc);
    Put32(out, size);
    Put32(out, static_cast<uint32_t>(e.data.size()));
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, static_cast<uint32_t>(e.extra.size()));
    out += e.name;
    out += e.extra;
    out += body;
    if (e.descriptor) {
      Put32(out, DESCRIPTOR_SIGNATURE);
      Put32(out, crc);
      Put32(out, static_cast<uint32_t>(body.size()));
      Put32(out, static_cast<uint32_t>(e.data.size()));
    }

    Put32(central, CENTRAL_SIGNATURE);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, flags);
    Put16(central, e.method);
    Put16(central, e.modTime);
    Put16(central, e.modDate);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(body.size()));
    Put32(central, static_cast<uint32_t>(e.data.size()));
    Put16(central, static_cast<uint32_t>(e.name.size()));
    // Extra length, comment length, disk number and internal and external attributes are all zero,
    // so the local extra field never appears in the central record.
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += e.name;
  }
  // Counted from base like the entry offsets, while endRecordOffset stays relative to bytes.
  uint32_t centralOffset = base + static_cast<uint32_t>(zip.bytes.size());
  zip.bytes += central;
  zip.endRecordOffset = static_cast<uint32_t>(zip.bytes.size());
  Put32(zip.bytes, END_SIGNATURE);
  Put16(zip.bytes, 0);
  Put16(zip.bytes, 0);
  Put16(zip.bytes, static_cast<uint32_t>(entries.size()));
  Put16(zip.bytes, static_cast<uint32_t>(entries.size()));
  Put32(zip.bytes, static_cast<uint32_t>(central.size()));
  Put32(zip.bytes, centralOffset);
  Put16(zip.bytes, static_cast<uint32_t>(comment.size()));
  zip.bytes += comment;
  return zip;
}

uint16_t DosDate(int year, int month, int day) {
  // E.g. 2025-01-01 gives 45<<9 | 1<<5 | 1 = 0x5A21, the ZipEntry default.
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}

uint16_t DosTime(int hour, int minute, int second) {
  // Seconds are stored halved, so 59 becomes 29 and reads back as 58; 12:00:00 gives 0x6000.
  return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

int64_t LocalTimeOfDos(uint16_t date, uint16_t time) {
  std::tm t = {};
  // DOS years count from 1980 and tm_year from 1900, hence +80; tm_isdst -1 lets mktime decide
  // daylight saving.
  t.tm_year = (date >> 9) + 80;
  t.tm_mon = ((date >> 5) & 0x0F) - 1;
  t.tm_mday = date & 0x1F;
  t.tm_hour = time >> 11;
  t.tm_min = (time >> 5) & 0x3F;
  t.tm_sec = (time & 0x1F) * 2;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

long FindConfigBlock(const std::string& package) {
  // Returns the first occurrence of the signature anywhere in the package.
  size_t at = package.find(std::string(reinterpret_cast<const char*>(CONFIG_SIGNATURE), CONFIG_SIGNATURE_SIZE));
  return at == std::string::npos ? -1 : static_cast<long>(at);
}

std::string UnixModeField(uint16_t mode) {
  // Six bytes: the id "KX", a data length of 2, then the mode.
  std::string field = "KX";
  Put16(field, 2);
  Put16(field, mode);
  return field;
}

}  // namespace support
