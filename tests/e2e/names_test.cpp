// Names only Windows treats specially, in a package unzipped on either host.
// The Windows stub passes over every name Windows cannot store as a file of
// that name (device names, characters it refuses, parts ending in a dot or a
// blank) with the unsafe-name notice, and the run goes on; nothing reaches a
// device. The Linux stub unzips them all, as plain files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/format.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/support/zip_builder.h"

namespace {

// A package of the stub holding exactly these entries, whatever korvex-pack
// would say of their names: the stub region of a package korvex-pack made
// (without the self-check and the end-record check, which would cover the
// old archive), then the entries.
std::string HandMadePackage(const std::string& made, const std::vector<support::ZipEntry>& entries,
                            const std::string& path) {
  std::string bytes = support::ReadFile(made);
  long block = support::FindConfigBlock(bytes);
  EXPECT_GE(block, 0);
  uint32_t archiveOffset = support::Get32(bytes, static_cast<size_t>(block) + CONFIG_ARCHIVE_OFFSET_OFFSET);
  bytes.resize(archiveOffset);
  bytes += support::BuildZip(entries, archiveOffset).bytes;
  support::WriteFile(path, bytes);
  chmod(path.c_str(), 0755);
  return path;
}

}  // namespace

TEST_F(E2eTest, NamesWindowsCannotStoreArePassedOverThere) {
  // The parts before a "/" are made folders on Linux, so a device name used
  // as a folder differs in case from the one used as a file.
  const std::vector<std::string> unsafe = {
      "COM1", "aux.txt", "aux.c", "LPT1.log", "PRN", "NUL", "nul.", "CON", "Con.H", "CON .txt", "CONIN$", "conout$",
      "nul/x.txt", "con/inside.txt", "com\xC2\xB9.txt", "LPT\xC2\xB3", "what?.txt", "star*.txt", "quote\".txt",
      "pipe|x.txt", "lt<gt>.txt", "dir./a.txt", "dir /b.txt", ".. \\evil.txt", "file.txt:stream", "x/y:z.txt",
  };
  std::vector<support::ZipEntry> entries;
  entries.push_back({.name = "safe-first.txt", .data = "first"});
  for (size_t i = 0; i < unsafe.size(); i++) {
    entries.push_back({.name = unsafe[i], .data = "data of " + unsafe[i]});
    entries.push_back({.name = "safe-" + std::to_string(i) + ".txt", .data = std::to_string(i)});
  }
  std::string package = HandMadePackage(Pack({"--no-crc", "--no-end-check"}), entries, dir / "names.exe");

  // The serial and parallel ports of Wine's prefix lead to files here.
  std::string com1 = dir / "com1-device";
  std::string lpt1 = dir / "lpt1-device";
  if (OnWindows()) {
    const char* prefix = std::getenv("WINEPREFIX");
    ASSERT_NE(prefix, nullptr);
    for (const auto& [device, file] : {std::pair{"com1", com1}, std::pair{"lpt1", lpt1}}) {
      support::WriteFile(file, "");
      std::string link = std::string(prefix) + "/dosdevices/" + device;
      std::remove(link.c_str());
      ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0) << link;
    }
  }

  RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"});
  std::string transcript;
  for (const std::string& line : r.transcript) transcript += line + "\n";
  for (size_t i = 0; i < unsafe.size(); i++) {
    EXPECT_EQ(support::ReadFile(out + "/safe-" + std::to_string(i) + ".txt"), std::to_string(i));
  }
  EXPECT_EQ(support::ReadFile(out + "/safe-first.txt"), "first");
  if (!OnWindows()) {
    // Linux stores every one of them as a file of that name.
    EXPECT_EQ(r.exitCode, 0) << transcript;
    for (const std::string& name : unsafe) {
      std::string path = name == ".. \\evil.txt" ? out + "/.. /evil.txt" : out + "/" + name;
      EXPECT_EQ(support::ReadFile(path), "data of " + name);
    }
    return;
  }
  EXPECT_EQ(r.exitCode, 3) << transcript;
  EXPECT_TRUE(Has(r, "status \"" + std::to_string(unsafe.size() + 1) + " file(s) unzipped successfully\"")) << transcript;
  for (const std::string& name : unsafe) {
    EXPECT_TRUE(Has(r, "box dialog 0x1 \"Korvex Self-Extractor\" " +
                           Quoted("File " + name + " has a name that is not safe to unzip.  Skipping ...") + " -> OK"))
        << name << "\n"
        << transcript;
  }
  // Only the safe files are there, and the devices got nothing.
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, unsafe.size() + 1);
  EXPECT_EQ(support::ReadFile(com1), "");
  EXPECT_EQ(support::ReadFile(lpt1), "");
}
