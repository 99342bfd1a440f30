#include "tools/pack/stub_image.h"

#include <zlib.h>

#include <algorithm>

#include "base/format.h"
#include "tools/pack/fail.h"
#include "tools/pack/input_file.h"
#include "tools/pack/zip_format.h"

namespace {

const std::string SIGNATURE(reinterpret_cast<const char*>(CONFIG_SIGNATURE), CONFIG_SIGNATURE_SIZE);

// Overwrites the 4 bytes at `at`.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; i++) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

StubImage LoadStub(const std::string& path) {
  StubImage stub{ReadWholeFile(path), 0, {}};
  stub.blockOffset = stub.bytes.find(SIGNATURE);
  if (stub.blockOffset == std::string::npos || stub.bytes.size() - stub.blockOffset < CONFIG_BLOCK_SIZE) {
    Fail(Printable(path) + ": not a korvex-sfx stub (it has no configuration block)");
  }
  if (Get32(stub.bytes, stub.blockOffset + CONFIG_ARCHIVE_OFFSET_OFFSET) != 0) {
    Fail(Printable(path) + ": already a package; give the plain korvex-sfx stub");
  }
  stub.pe = FindPeSigningFields(reinterpret_cast<const uint8_t*>(stub.bytes.data()), stub.bytes.size());
  size_t entry = stub.pe.certificateEntryAt;
  if (entry != 0 && Get32(stub.bytes, entry + 4) != 0) {
    uint64_t tableAt = Get32(stub.bytes, entry);
    uint64_t tableEnd = tableAt + Get32(stub.bytes, entry + 4);
    // Signing appends the table at the end of the file, after the image and
    // the configuration block.
    if (tableEnd != stub.bytes.size() || tableAt < stub.blockOffset + CONFIG_BLOCK_SIZE) {
      Fail(Printable(path) + ": a signed stub whose certificate table is not at its end; give the unsigned korvex-sfx stub");
    }
    stub.bytes.resize(tableAt);
    Put32(stub.bytes, entry, 0);
    Put32(stub.bytes, entry + 4, 0);
    stub.signatureDropped = true;
  }
  return stub;
}

bool IsPackage(const std::string& path) {
  // Every stub carries its block well within this.
  constexpr uint64_t LOOKED_AT = 16 << 20;
  InputFile file = OpenInput(path);
  std::string head = ReadAt(file, 0, static_cast<size_t>(std::min(file.size, LOOKED_AT)));
  CloseInput(file);
  size_t at = head.find(SIGNATURE);
  return at != std::string::npos && head.size() - at >= CONFIG_BLOCK_SIZE &&
         Get32(head, at + CONFIG_ARCHIVE_OFFSET_OFFSET) != 0;
}

void FillConfigBlock(std::string& region, const StubImage& stub, const BlockFields& fields) {
  size_t blockOffset = stub.blockOffset;
  Put32(region, blockOffset + CONFIG_STUB_CRC_OFFSET, 0);
  Put32(region, blockOffset + CONFIG_ARCHIVE_OFFSET_OFFSET, fields.archiveOffset);
  Put32(region, blockOffset + CONFIG_SETTINGS_OFFSET_OFFSET, fields.settingsOffset);
  Put32(region, blockOffset + CONFIG_END_RECORD_OFFSET_OFFSET, fields.endRecordOffset);
  region[blockOffset + CONFIG_OPTIONS_OFFSET] = static_cast<char>(fields.options);
  // The fields signing changes are zero in the package as written (the
  // certificate entry already is); the checksum is stamped at the end.
  if (stub.pe.checkSumAt != 0) Put32(region, stub.pe.checkSumAt, 0);
  if (!fields.withCrc) return;
  uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(region.data()), region.size());
  Put32(region, blockOffset + CONFIG_STUB_CRC_OFFSET, static_cast<uint32_t>(crc));
}

void PeChecksum::Add(const char* data, size_t size) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  size_t i = 0;
  // Words stand at even offsets of the file: a piece that starts at an odd
  // one begins with the high byte of the word left open.
  if (size > 0 && length_ % 2 == 1) sum_ += static_cast<uint64_t>(p[i++]) << 8;
  for (; i + 1 < size; i += 2) sum_ += static_cast<uint64_t>(p[i] | p[i + 1] << 8);
  if (i < size) sum_ += p[i];
  length_ += size;
}

uint32_t PeChecksum::Result() const {
  // Adding every carry back in at the end gives what adding each at once
  // would: both are the sum modulo 0xFFFF, and neither is 0 unless every
  // word is.
  uint64_t folded = sum_;
  while (folded > 0xFFFF) folded = (folded & 0xFFFF) + (folded >> 16);
  return static_cast<uint32_t>(folded + length_);
}
