/*
 * Helpers for the pack tests that build, run and take apart packages. FakeStub makes a stub that
 * carries the signature and a zeroed configuration block. Pack and RunTool run the packer and
 * outside programs. MakeZip assembles archives byte by byte, with options for streamed entries,
 * Zip64 fields and central sizes that disagree with the data. ReadPackage comes first when
 * inspecting a package: it copies the configuration block into a PackageView, and StubCrcOf,
 * SettingsStrings, WalkArchive and CentralDirectory all find their regions through the offsets
 * held there. WalkArchive reads forward through the local headers, while CentralDirectory starts
 * from the end record, so tests can compare the two views.
 */
#include "tests/pack/pack_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/support/zip_builder.h"

namespace pack {

// Built with an explicit length, so any NUL bytes inside the signature are kept rather than ending
// the string.
const std::string SIGNATURE(reinterpret_cast<const char*>(CONFIG_SIGNATURE), CONFIG_SIGNATURE_SIZE);

using support::Get16;
using support::Get32;
using support::Put16;
using support::Put32;

// Random bytes in which CONFIG_BLOCK_SIZE bytes at blockOffset become the signature followed by
// zeros, so the block can be found and every field in it reads as zero. A blockOffset past size
// makes replace throw std::out_of_range.
std::string FakeStub(size_t size, size_t blockOffset, uint32_t seed) {
  std::string stub = support::RandomBytes(size, seed);
  std::string blankFields(CONFIG_BLOCK_SIZE - CONFIG_SIGNATURE_SIZE, '\0');
  stub.replace(blockOffset, CONFIG_BLOCK_SIZE, SIGNATURE + blankFields);
  return stub;
}

support::ProcessResult Pack(const std::vector<std::string>& args) {
  // The packer's path comes first, then the caller's arguments unchanged.
  std::vector<std::string> argv{support::PackProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  return support::Run(argv);
}

// The first PATH folder that holds the tool wins, and empty PATH entries are skipped. An unset
// PATH falls back to /usr/bin:/bin. If the tool is not found, the failure is non-fatal and a
// default-constructed result is returned, so the calling test goes on and fails on its own checks.
support::ProcessResult RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& cwd) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::string program = folder + "/" + tool;
    if (!folder.empty() && support::FileExists(program)) {
      std::vector<std::string> argv{program};
      argv.insert(argv.end(), args.begin(), args.end());
      return support::Run(argv, {}, cwd);
    }
  }
  ADD_FAILURE() << tool << " (Info-ZIP) is not installed";
  return {};
}

std::string MakeZip(const InputZip& zip) {
  std::string local;
  std::string central;
  for (const InputEntry& e : zip.entries) {
    // An explicit e.method is written as given and its data is used raw, so any bytes can be
    // labelled with any method. Without it, deflate selects 8 and the data is compressed here.
    uint16_t method = e.method ? *e.method : e.deflate ? 8 : 0;
    std::string data = method == 8 && !e.method ? support::RawDeflate(e.data) : e.data;
    // The CRC always covers the uncompressed e.data, whatever method is written.
    uint32_t crc = support::Crc32(e.data);
    uint16_t flags = static_cast<uint16_t>(e.flags | (e.streamed ? 0x0008 : 0));
    // Offsets count from the first local record and do not include zip.prefix; centralOffset below
    // follows the same rule.
    uint32_t offset = static_cast<uint32_t>(local.size());
    std::string localExtra = e.localExtra;
    // The Zip64 field is the id, a size of 16, then the uncompressed and compressed sizes as
    // 64-bit values with zero high halves. It goes ahead of any extra the entry supplies, and the
    // header's 32-bit size fields then hold 0xFFFFFFFF.
    if (e.zip64Local) {
      std::string field;
      Put16(field, EXTRA_ZIP64);
      Put16(field, 16);
      for (size_t size : {e.data.size(), data.size()}) {
        Put32(field, static_cast<uint32_t>(size));
        Put32(field, 0);
      }
      localExtra = field + localExtra;
    }
    Put32(local, LOCAL_SIGNATURE);
    Put16(local, e.versionNeeded);
    Put16(local, flags);
    Put16(local, method);
    // Every entry gets the same fixed time and date, so the output never depends on the clock.
    Put16(local, 0x6000);
    Put16(local, 0x5A21);
    // A streamed entry leaves CRC and sizes zero here; the descriptor written after its data
    // carries them.
    Put32(local, e.streamed ? 0 : crc);
    Put32(local, e.zip64Local ? 0xFFFFFFFF : e.streamed ? 0 : static_cast<uint32_t>(data.size()));
    Put32(local, e.zip64Local ? 0xFFFFFFFF : e.streamed ? 0 : static_cast<uint32_t>(e.data.size()));
    Put16(local, static_cast<uint32_t>(e.name.size()));
    Put16(local, static_cast<uint32_t>(localExtra.size()));
    local += e.name + localExtra + data;
    if (e.streamed) {
      Put32(local, DESCRIPTOR_SIGNATURE);
      Put32(local, crc);
      Put32(local, static_cast<uint32_t>(data.size()));
      Put32(local, static_cast<uint32_t>(e.data.size()));
    }
    Put32(central, CENTRAL_SIGNATURE);
    Put16(central, e.madeBy);
    Put16(central, e.versionNeeded);
    Put16(central, flags);
    Put16(central, method);
    Put16(central, 0x6000);
    Put16(central, 0x5A21);
    Put32(central, crc);
    // The override lets the central compressed size disagree with the data actually written.
    Put32(central, e.centralCompressedSize ? *e.centralCompressedSize : static_cast<uint32_t>(data.size()));
    Put32(central, static_cast<uint32_t>(e.data.size()));
    Put16(central, static_cast<uint32_t>(e.name.size()));
    Put16(central, static_cast<uint32_t>(e.centralExtra.size()));
    // These are the file comment length, the starting disk and the internal attributes, all zero.
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, e.externalAttributes);
    Put32(central, offset);
    central += e.name + e.centralExtra;
  }
  std::string out = zip.prefix + local + central;
  uint32_t centralOffset = static_cast<uint32_t>(local.size());
  // The Zip64 end record has a 44-byte body, versions of 45 and zero disk numbers. It then holds
  // the entry counts, the central size and the central offset as low and high 32-bit halves, with
  // only the offset raised by zip64OffsetBias. The locator that follows gives the record's
  // position and a total of one disk.
  if (zip.zip64EndRecord) {
    uint64_t zip64End = local.size() + central.size();
    std::string record;
    Put32(record, ZIP64_END_SIGNATURE);
    Put32(record, 44);
    Put32(record, 0);
    Put16(record, 45);
    Put16(record, 45);
    Put32(record, 0);
    Put32(record, 0);
    for (uint64_t v : {uint64_t{zip.entries.size()}, uint64_t{zip.entries.size()}, uint64_t{central.size()},
                       uint64_t{centralOffset} + zip.zip64OffsetBias}) {
      Put32(record, static_cast<uint32_t>(v));
      Put32(record, static_cast<uint32_t>(v >> 32));
    }
    Put32(record, ZIP64_LOCATOR_SIGNATURE);
    Put32(record, 0);
    Put32(record, static_cast<uint32_t>(zip64End));
    Put32(record, 0);
    Put32(record, 1);
    out += record;
  }
  Put32(out, END_SIGNATURE);
  // One 32-bit zero covers both 16-bit disk numbers. With a Zip64 record, the counts, size and
  // offset below hold all-ones markers that send readers to it.
  Put32(out, 0);
  Put16(out, zip.zip64EndRecord ? 0xFFFF : static_cast<uint32_t>(zip.entries.size()));
  Put16(out, zip.zip64EndRecord ? 0xFFFF : static_cast<uint32_t>(zip.entries.size()));
  Put32(out, zip.zip64EndRecord ? 0xFFFFFFFF : static_cast<uint32_t>(central.size()));
  Put32(out, zip.zip64EndRecord ? 0xFFFFFFFF : centralOffset);
  Put16(out, static_cast<uint32_t>(zip.comment.size()));
  return out + zip.comment;
}

// The file is read whole. A missing or truncated block is reported without stopping the test, and
// p comes back with its config left as default.
PackageView ReadPackage(const std::string& path) {
  PackageView p;
  p.bytes = support::ReadFile(path);
  long block = support::FindConfigBlock(p.bytes);
  if (block < 0) {
    ADD_FAILURE() << path << " has no configuration block";
    return p;
  }
  p.blockOffset = static_cast<size_t>(block);
  if (p.blockOffset + CONFIG_BLOCK_SIZE > p.bytes.size()) {
    ADD_FAILURE() << path << " ends inside its configuration block";
    return p;
  }
  // The raw bytes are copied into the config struct, so its layout must match the block byte for
  // byte.
  std::memcpy(&p.config, p.bytes.data() + p.blockOffset, CONFIG_BLOCK_SIZE);
  return p;
}

uint32_t StubCrcOf(const PackageView& p) {
  // The region is everything before the archive, with the stub CRC field zeroed so the stored
  // value cannot feed into its own checksum. The field is found through the first occurrence of
  // the signature.
  std::string region = p.bytes.substr(0, p.config.archiveOffset);
  region.replace(p.bytes.find(SIGNATURE) + CONFIG_STUB_CRC_OFFSET, 4, std::string(4, '\0'));
  return support::Crc32(region);
}

std::vector<std::string> SettingsStrings(const PackageView& p) {
  // An offset of zero means the package has no settings block.
  if (p.config.settingsOffset == 0) return {};
  std::string block =
      support::RawInflate(p.bytes.substr(p.config.settingsOffset, p.config.archiveOffset - p.config.settingsOffset));
  EXPECT_TRUE(!block.empty() && block.back() == '\0') << "the block does not end with a NUL";
  std::vector<std::string> strings;
  size_t start = 0;
  // Splitting "a\0b\0" gives {"a", "b"}. Two NULs in a row give an empty string, and any text
  // after the last NUL is dropped.
  for (size_t end; (end = block.find('\0', start)) != std::string::npos; start = end + 1) {
    strings.push_back(block.substr(start, end - start));
  }
  return strings;
}

// Only deflated data is inflated; any other method returns the raw bytes.
std::string LocalEntry::Content() const { return method == METHOD_DEFLATED ? support::RawInflate(data) : data; }

std::vector<LocalEntry> WalkArchive(const PackageView& p) {
  std::vector<LocalEntry> entries;
  size_t at = p.config.archiveOffset;
  // The loop follows the sizes in each local header, so a streamed entry whose header says 0
  // yields empty data before its descriptor is skipped.
  while (at + ZIP_SIGNATURE_SIZE <= p.bytes.size()) {
    uint32_t signature = Get32(p.bytes, at);
    // A central or end record ends the walk cleanly; any other signature is a non-fatal failure.
    if (signature != LOCAL_SIGNATURE) {
      EXPECT_TRUE(signature == CENTRAL_SIGNATURE || signature == END_SIGNATURE) << "a stray record at " << at;
      return entries;
    }
    LocalEntry e{};
    e.versionNeeded = Get16(p.bytes, at + LOCAL_VERSION_NEEDED);
    e.flags = Get16(p.bytes, at + LOCAL_FLAGS);
    e.method = Get16(p.bytes, at + LOCAL_METHOD);
    e.modTime = Get16(p.bytes, at + LOCAL_MOD_TIME);
    e.modDate = Get16(p.bytes, at + LOCAL_MOD_DATE);
    e.crc32 = Get32(p.bytes, at + LOCAL_CRC32);
    e.compressedSize = Get32(p.bytes, at + LOCAL_COMPRESSED_SIZE);
    e.uncompressedSize = Get32(p.bytes, at + LOCAL_UNCOMPRESSED_SIZE);
    e.nameLength = Get16(p.bytes, at + LOCAL_NAME_LENGTH);
    e.extraLength = Get16(p.bytes, at + LOCAL_EXTRA_LENGTH);
    e.name = p.bytes.substr(at + LOCAL_RECORD_SIZE, e.nameLength);
    e.extra = p.bytes.substr(at + LOCAL_RECORD_SIZE + e.nameLength, e.extraLength);
    at += LOCAL_RECORD_SIZE + e.nameLength + e.extraLength;
    e.data = p.bytes.substr(at, e.compressedSize);
    at += e.compressedSize;
    // The stub skips a descriptor after flagged data.
    if (e.flags & FLAG_DATA_DESCRIPTOR) at += DATA_DESCRIPTOR_SIZE;
    entries.push_back(e);
  }
  // This is reached only when the bytes run out before a central or end record appears.
  ADD_FAILURE() << "the walk ran off the end of the package";
  return entries;
}

std::vector<CentralEntry> CentralDirectory(const PackageView& p, std::string* comment) {
  // The end record's position comes from the config block, and its central offset is taken as a
  // position in the whole file, stub included.
  size_t end = p.config.endRecordOffset;
  EXPECT_EQ(Get32(p.bytes, end), END_SIGNATURE);
  size_t count = Get16(p.bytes, end + END_ENTRIES);
  size_t at = Get32(p.bytes, end + END_CENTRAL_OFFSET);
  if (comment) *comment = p.bytes.substr(end + END_RECORD_SIZE, Get16(p.bytes, end + END_COMMENT_LENGTH));
  std::vector<CentralEntry> entries;
  for (size_t i = 0; i < count; i++) {
    EXPECT_EQ(Get32(p.bytes, at), CENTRAL_SIGNATURE) << "central record " << i;
    CentralEntry e;
    e.versionMadeBy = Get16(p.bytes, at + CENTRAL_VERSION_MADE_BY);
    e.versionNeeded = Get16(p.bytes, at + CENTRAL_VERSION_NEEDED);
    e.method = Get16(p.bytes, at + CENTRAL_METHOD);
    e.uncompressedSize = Get32(p.bytes, at + CENTRAL_UNCOMPRESSED_SIZE);
    e.externalAttributes = Get32(p.bytes, at + CENTRAL_EXTERNAL_ATTRIBUTES);
    e.flags = Get16(p.bytes, at + CENTRAL_FLAGS);
    e.crc32 = Get32(p.bytes, at + CENTRAL_CRC32);
    e.compressedSize = Get32(p.bytes, at + CENTRAL_COMPRESSED_SIZE);
    size_t nameLength = Get16(p.bytes, at + CENTRAL_NAME_LENGTH);
    size_t extraLength = Get16(p.bytes, at + CENTRAL_EXTRA_LENGTH);
    size_t commentLength = Get16(p.bytes, at + CENTRAL_COMMENT_LENGTH);
    e.localOffset = Get32(p.bytes, at + CENTRAL_LOCAL_OFFSET);
    e.name = p.bytes.substr(at + CENTRAL_RECORD_SIZE, nameLength);
    e.extra = p.bytes.substr(at + CENTRAL_RECORD_SIZE + nameLength, extraLength);
    // The per-entry comment is skipped, so the next record is found even though its text is not
    // kept.
    at += CENTRAL_RECORD_SIZE + nameLength + extraLength + commentLength;
    entries.push_back(e);
  }
  // The last central record must end exactly where the end record starts, with nothing in between.
  EXPECT_EQ(at, end) << "the central directory does not end at the end record";
  return entries;
}

std::vector<std::string> UnzipNames(const std::string& package) {
  // -Z1 puts unzip in zipinfo mode, printing one name per line in archive order.
  support::ProcessResult r = RunTool("unzip", {"-Z1", package});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names;
  std::stringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

}  // namespace pack
