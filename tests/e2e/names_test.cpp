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

// Names holding a control character (C0, DEL, C1) are passed over with the
// unsafe-name notice on both hosts: a terminal listing the folder would act
// on them. Every text naming them shows them escaped, as \xHH: the
// transcript, and the lines of an unattended run on standard error, which
// never carry one as it is.
TEST_F(E2eTest, NamesWithControlCharactersArePassedOverAndShownEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"esc\x1b]0;title\x07.txt", "esc\\x1b]0;title\\x07.txt"},
      {"line\nbreak.txt", "line\\nbreak.txt"},
      {"del\x7f.txt", "del\\x7f.txt"},
      {"csi\xC2\x9B" "2J.txt", "csi\\xc2\\x9b2J.txt"},
      {"\xC3\xA9t\xC3\xA9 \x1b" "folder/x.txt", "\xC3\xA9t\xC3\xA9 \\x1bfolder/x.txt"},
  };
  std::vector<support::ZipEntry> entries;
  for (const Case& c : cases) entries.push_back({.name = c.name, .data = "data"});
  entries.push_back({.name = "safe.txt", .data = "safe"});
  std::string package = HandMadePackage(Pack({"--no-crc", "--no-end-check"}), entries, dir / "controls.exe");

  RunResult r = Run(package, {"type 106 " + Shown(out), "click 1"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  for (const Case& c : cases) {
    // The notice names the entry as the package holds it.
    EXPECT_TRUE(Has(r, "box dialog 0x1 \"Korvex Self-Extractor\" \"File " + c.shown +
                           " has a name that is not safe to unzip.  Skipping ...\" -> OK"))
        << c.shown;
  }
  EXPECT_EQ(support::ReadFile(out + "/safe.txt"), "safe");
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
  if (OnWindows()) return;

  std::filesystem::remove_all(out);
  support::ProcessResult unattended = Start({package}, {{"KORVEX_SCRIPT", support::UNSET}, {"KORVEX_FOLDER", out}});
  EXPECT_EQ(unattended.exitCode, 3);
  for (const Case& c : cases) {
    EXPECT_NE(unattended.err.find("File " + c.shown + " has a name that is not safe"), std::string::npos)
        << unattended.err;
  }
  for (const char* raw : {"\x1b", "\x07", "\x7f", "\xC2\x9B", "line\nbreak"}) {
    EXPECT_EQ(unattended.err.find(raw), std::string::npos) << unattended.err;
  }
}
