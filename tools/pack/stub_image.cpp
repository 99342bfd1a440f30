#include "tools/pack/stub_image.h"

#include <zlib.h>

#include <algorithm>

#include "package/format.h"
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
  StubImage stub{ReadWholeFile(path), 0, StubHost::POSIX};
  // A Windows program starts with the DOS program's "MZ".
  if (stub.bytes.compare(0, 2, "MZ") == 0) stub.host = StubHost::WINDOWS;
  stub.blockOffset = stub.bytes.find(SIGNATURE);
  if (stub.blockOffset == std::string::npos || stub.bytes.size() - stub.blockOffset < CONFIG_BLOCK_SIZE) {
    Fail(Printable(path) + ": not a korvex-sfx stub (it has no configuration block)");
  }
  if (Get32(stub.bytes, stub.blockOffset + CONFIG_ARCHIVE_OFFSET_OFFSET) != 0) {
    Fail(Printable(path) + ": already a package; give the plain korvex-sfx stub");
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

void FillConfigBlock(std::string& region, size_t blockOffset, const BlockFields& fields) {
  Put32(region, blockOffset + CONFIG_STUB_CRC_OFFSET, 0);
  Put32(region, blockOffset + CONFIG_ARCHIVE_OFFSET_OFFSET, fields.archiveOffset);
  Put32(region, blockOffset + CONFIG_SETTINGS_OFFSET_OFFSET, fields.settingsOffset);
  Put32(region, blockOffset + CONFIG_END_RECORD_OFFSET_OFFSET, fields.endRecordOffset);
  region[blockOffset + CONFIG_OPTIONS_OFFSET] = static_cast<char>(fields.options);
  if (!fields.withCrc) return;
  uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(region.data()), region.size());
  Put32(region, blockOffset + CONFIG_STUB_CRC_OFFSET, static_cast<uint32_t>(crc));
}
