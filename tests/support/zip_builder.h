// Hand-made ZIP archives and packages for tests: every field can be set,
// including the ones a well-behaved builder would never write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct ZipEntry {
  std::string name;  // bytes as stored (code page 437), may hold anything
  std::string data;  // uncompressed content
  uint16_t method = 8;  // 0 stored, 8 deflated (zlib, level 6), anything else stored as is
  uint16_t flags = 0;
  uint16_t modTime = 0x6000;  // 12:00:00
  uint16_t modDate = 0x5A21;  // 2025-01-01
  // Overrides of what the builder would compute.
  std::optional<std::string> compressed;  // the data bytes written
  std::optional<uint32_t> crc32;
  std::optional<uint32_t> compressedSize;  // in the local header
  bool descriptor = false;  // a 16-byte data descriptor follows the data
  std::string extra;  // local extra field
};

struct ZipArchive {
  std::string bytes;
  uint32_t endRecordOffset = 0;  // within bytes
};

// An archive whose stored offsets are counted from base (the archive's
// offset in the package).
ZipArchive BuildZip(const std::vector<ZipEntry>& entries, uint32_t base = 0, const std::string& comment = "");

uint32_t Crc32(const std::string& data);
std::string RawDeflate(const std::string& data, int level = 6, int strategy = 0);
std::string RawInflate(const std::string& data);

// The DOS date and time of a local time.
uint16_t DosDate(int year, int month, int day);
uint16_t DosTime(int hour, int minute, int second);
// The local time a DOS date and time stand for, as seconds since the epoch.
int64_t LocalTimeOfDos(uint16_t date, uint16_t time);

// The local extra field in which korvex-pack repeats an entry's Unix mode.
std::string UnixModeField(uint16_t mode);

// The configuration block (30 bytes) of a package file: its offset, or -1.
long FindConfigBlock(const std::string& package);

}  // namespace support
