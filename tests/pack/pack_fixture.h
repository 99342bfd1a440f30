// Helpers of the korvex-pack tests: fake stubs, input ZIPs with every field
// under control, running the builder and Info-ZIP, and reading a package
// back the way the stub does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "tests/support/support.h"
#include "tools/pack/zip_format.h"

namespace pack {

extern const std::string SIGNATURE;  // of the configuration block

// A stand-in stub: random bytes with a blank configuration block at
// `blockOffset`. It is all korvex-pack looks at in a stub, and tests need
// not wait for the real one.
std::string FakeStub(size_t size, size_t blockOffset, uint32_t seed);

// Runs korvex-pack with the arguments.
support::ProcessResult Pack(const std::vector<std::string>& args);
// Runs a program found on PATH (unzip, zip).
support::ProcessResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                               const std::string& cwd = "");

// ---------------------------------------------------------------------------
// Input ZIPs
// ---------------------------------------------------------------------------

struct InputEntry {
  std::string name;  // as stored
  std::string data;
  bool deflate = true;
  uint16_t flags = 0;
  uint16_t madeBy = 20;  // MS-DOS
  uint16_t versionNeeded = 20;
  uint32_t externalAttributes = 0;
  std::optional<uint16_t> method;  // written as given, data kept raw
  // Local header with zero CRC and sizes, a data descriptor after the data.
  bool streamed = false;
  std::optional<uint32_t> centralCompressedSize;
  // The local header's sizes 0xFFFFFFFF, the real ones in a ZIP64 field
  // (what zip writes reading standard input, or Python's force_zip64).
  bool zip64Local = false;
  std::string localExtra;
  std::string centralExtra;
};

struct InputZip {
  std::vector<InputEntry> entries;
  std::string comment;
  std::string prefix;  // bytes before the archive; offsets stay relative to the archive
  // A ZIP64 end record and locator, the end record's fields all ones; the
  // ZIP64 record's central directory offset is raised by zip64OffsetBias.
  bool zip64EndRecord = false;
  uint64_t zip64OffsetBias = 0;
};

std::string MakeZip(const InputZip& zip);

// ---------------------------------------------------------------------------
// Reading a package
// ---------------------------------------------------------------------------

struct PackageView {
  std::string bytes;
  size_t blockOffset = 0;
  ConfigBlock config{};  // as the package holds it
};

PackageView ReadPackage(const std::string& path);
// The CRC the stub computes: bytes [0, archiveOffset) with the four bytes
// after the first signature taken as zero.
uint32_t StubCrcOf(const PackageView& p);
// The settings block inflated and cut at its NULs; empty when there is none.
std::vector<std::string> SettingsStrings(const PackageView& p);

// A local entry: the fields of its header, its name, extra field and data.
struct LocalEntry : LocalHeader {
  std::string name;
  std::string extra;
  std::string data;  // the compressed bytes
  std::string Content() const;  // inflated when deflated
};

// Walks the local entries from archiveOffset as the stub does, taking each
// size from its local header, up to the central directory; fails the test
// on anything else.
std::vector<LocalEntry> WalkArchive(const PackageView& p);

using CentralEntry = CentralRecord;

// The central directory found through the end record at endRecordOffset.
std::vector<CentralEntry> CentralDirectory(const PackageView& p, std::string* comment = nullptr);

// The names `unzip -Z1` lists.
std::vector<std::string> UnzipNames(const std::string& package);

}  // namespace pack
