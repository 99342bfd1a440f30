// ZIP records as the builder writes them (their layout: base/format.h).
//
// Every local header carries the entry's real CRC and sizes and no data
// descriptor follows the data: the stub takes sizes from the local header.
// Offsets in the central directory and the end record are absolute in the
// package, so any unzip tool opens the package as it is. There is no ZIP64:
// the stub knows only 32-bit sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/format.h"

constexpr uint16_t EXTRA_ZIP64 = 0x0001;
// Info-ZIP's Unicode Path field: version 1, the CRC-32 of the stored name,
// the name in UTF-8. Unzip tools show that name when the CRC still fits.
constexpr uint16_t EXTRA_UNICODE_PATH = 0x7075;
// korvex-pack's own field: zero bytes that make a package's length a
// multiple of WINDOWS_PACKAGE_ALIGNMENT (see WriteCentralDirectory). It says
// nothing else, and unzip programs pass over fields they do not know.
constexpr uint16_t EXTRA_PADDING = 0x786B;  // "kx"

// The version needed to extract what the builder writes: 2.0 for deflated
// data and for a folder, 1.0 for the rest.
constexpr uint16_t VERSION_STORED = 10;
constexpr uint16_t VERSION_DEFLATED = 20;
constexpr uint16_t VERSION_FOLDER = 20;
inline uint16_t VersionNeeded(uint16_t method, bool folder) {
  return folder ? VERSION_FOLDER : method == METHOD_DEFLATED ? VERSION_DEFLATED : VERSION_STORED;
}

// "Version made by" Unix, ZIP 3.0, as Info-ZIP's zip writes it: the
// external attributes then hold the Unix mode in their high half.
constexpr uint16_t MADE_BY_UNIX = HOST_UNIX << 8 | 30;

// The external attributes of a Unix mode: the mode in the high half, and the
// DOS attributes that say the same (folder, read-only) in the low byte.
uint32_t ExternalAttributesOf(uint16_t mode);
// The local extra field that carries the mode to the stub.
std::string UnixModeExtra(uint16_t mode);

// The largest entry count and offset a ZIP without ZIP64 can hold.
constexpr uint64_t MAX_ENTRIES = 0xFFFF;
constexpr uint64_t MAX_OFFSET = 0xFFFFFFFF;

// One entry of the central directory, and what its local header repeats.
struct CentralRecord {
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t modTime = 0;
  uint16_t modDate = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  std::string name;  // UTF-8
  std::string extra;  // of the central record
  std::string comment;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localOffset = 0;
};

// The Unix mode of a record made by Unix, or 0 when it has none (another
// host, or all mode bits clear, which unzip takes for no mode either).
uint16_t UnixModeOf(const CentralRecord& r);

uint16_t Get16(const std::string& s, size_t at);
uint32_t Get32(const std::string& s, size_t at);
void Put16(std::string& s, uint16_t v);
void Put32(std::string& s, uint32_t v);

// The local header of the record, with `localExtra` as its extra field.
std::string LocalHeaderBytes(const CentralRecord& r, const std::string& localExtra);

// An extra field without the subfields of id `id`. A tail that does not
// parse as subfields is kept as it is.
std::string WithoutExtra(const std::string& extra, uint16_t id);
// The Unicode Path subfield for a stored name, or "" when the name is ASCII.
// Names are UTF-8 with bit 11, but Info-ZIP's unzip reads the name of an
// entry made on DOS as code page 437 whatever the flag says, and takes this
// field first.
std::string UnicodePathExtra(const std::string& storedName, const std::string& utf8Name);

// Narrows a package offset, failing when the package has grown past what a
// ZIP without ZIP64 can address.
uint32_t Offset32(uint64_t offset);

// A Windows package's length is a multiple of 8: Authenticode puts the
// certificate table on an 8-byte boundary, so a signing tool then appends it
// directly, with no padding of its own for the signature to cover, and
// every tool agrees on the PE checksum (they differ on a file of odd
// length).
constexpr uint64_t WINDOWS_PACKAGE_ALIGNMENT = 8;

// Writes the central directory and the end record at the end of the
// package; returns the end record's offset. With an `alignment` above 1 the
// package's length comes out a multiple of it: the last central record gets
// an EXTRA_PADDING field (an archive of no entries, blanks in its comment).
uint32_t WriteCentralDirectory(std::vector<CentralRecord> records, std::string comment, uint64_t alignment = 1);
