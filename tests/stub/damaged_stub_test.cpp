// A package whose stub region is damaged where the loader does not look:
// the running program was loaded from those very bytes, so once its
// self-check finds the damage it shows the message by the plainest path and
// ends at once with exit status 1, never by a signal on the way out through
// its own damaged tables and data.
#include <elf.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "tests/support/support.h"

namespace {

// Where each named section of the ELF file lies: offset and size.
std::map<std::string, std::pair<size_t, size_t>> Sections(const std::string& image) {
  auto at = [&](size_t offset, size_t size) {
    if (offset > image.size() || image.size() - offset < size) throw std::runtime_error("ELF read past end");
    return image.data() + offset;
  };
  Elf64_Ehdr header;
  std::memcpy(&header, at(0, sizeof header), sizeof header);
  Elf64_Shdr names;
  std::memcpy(&names, at(header.e_shoff + size_t{header.e_shstrndx} * header.e_shentsize, sizeof names), sizeof names);
  std::map<std::string, std::pair<size_t, size_t>> sections;
  for (int i = 0; i < header.e_shnum; i++) {
    Elf64_Shdr s;
    std::memcpy(&s, at(header.e_shoff + size_t(i) * header.e_shentsize, sizeof s), sizeof s);
    sections[at(names.sh_offset + s.sh_name, 1)] = {s.sh_offset, s.sh_size};
  }
  return sections;
}

}  // namespace

// A byte changed in the tables and data that the program's way out once
// ran through (the unwinding tables, the data and its pointers, the table
// of library calls): the self-check finds each and the package ends with its
// message, in the transcript and on standard error alike.
TEST(Stub, ADamagedStubEndsAtOnceWithItsMessage) {
#ifdef KORVEX_SANITIZE
  GTEST_SKIP() << "the sanitizer build's stub is not the shipped one";
#endif
  support::TempDir dir;
  support::WriteFile(dir / "input/notes.txt", "never unzipped\n");
  std::string package = support::Pack({}, dir / "package", dir / "input");
  std::string bytes = support::ReadFile(package);
  auto sections = Sections(support::ReadFile(support::StubProgram()));
  const std::string corrupt =
      "Korvex Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
  int runs = 0;
  for (const char* name : {".eh_frame", ".data", ".data.rel.ro", ".got.plt"}) {
    ASSERT_TRUE(sections.count(name)) << name;
    auto [offset, size] = sections[name];
    // Spread over the section: its start, quarters and end.
    for (size_t k = 0; k <= 4; k++) {
      size_t at = offset + (size - 1) * k / 4;
      SCOPED_TRACE(std::string(name) + " + " + std::to_string(at - offset));
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
      support::WriteFile(dir / "damaged", damaged);
      chmod((dir / "damaged").c_str(), 0755);
      support::WriteFile(dir / "script", "type 106 " + dir / "out" + "\nclick 1\n");
      support::ProcessResult scripted = support::Run(
          {dir / "damaged"}, {{"KORVEX_SCRIPT", dir / "script"}, {"KORVEX_TRANSCRIPT", dir / "transcript"}});
      EXPECT_EQ(scripted.exitCode, 1) << scripted.err;
      EXPECT_EQ(support::ReadFile(dir / "transcript"),
                "box none 0x10 \"Korvex Self-Extractor\" \"" + corrupt + "\" -> OK\nexit 1\n");
      support::ProcessResult unattended =
          support::Run({dir / "damaged"}, {{"KORVEX_SCRIPT", support::UNSET}, {"KORVEX_FOLDER", dir / "out"}});
      EXPECT_EQ(unattended.exitCode, 1);
      EXPECT_EQ(unattended.err, corrupt + "\n");
      EXPECT_FALSE(support::FileExists(dir / "out"));
      runs++;
    }
  }
  EXPECT_EQ(runs, 20);
}
