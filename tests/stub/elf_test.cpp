// The shipped stub as the dynamic loader of another machine sees it: which
// shared libraries it needs and the newest glibc symbol version it asks for.
// A package must load on every x86-64 Linux with glibc 2.28 or later, so the
// stub may need libc (and the loader, which every program has) and nothing
// newer than GLIBC_2.28; it also carries no symbol table.
#include <elf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

struct StubNeeds {
  std::vector<std::string> libraries;
  std::vector<std::string> versions;
  bool hasSymbolTable = false;
};

template <typename T>
T At(const std::string& image, size_t offset) {
  if (offset > image.size() || image.size() - offset < sizeof(T)) throw std::runtime_error("ELF read past end");
  T value;
  std::memcpy(&value, image.data() + offset, sizeof value);
  return value;
}

std::string StringAt(const std::string& image, const Elf64_Shdr& strings, size_t index) {
  size_t start = strings.sh_offset + index;
  if (start >= image.size()) throw std::runtime_error("ELF string past end");
  return std::string(image.c_str() + start);
}

StubNeeds ReadNeeds(const std::string& image) {
  auto header = At<Elf64_Ehdr>(image, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    throw std::runtime_error("not a 64-bit ELF file");
  std::vector<Elf64_Shdr> sections;
  for (int i = 0; i < header.e_shnum; i++)
    sections.push_back(At<Elf64_Shdr>(image, header.e_shoff + size_t(i) * header.e_shentsize));
  StubNeeds needs;
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type == SHT_SYMTAB) needs.hasSymbolTable = true;
    if (section.sh_type == SHT_DYNAMIC) {
      for (size_t at = section.sh_offset; at < section.sh_offset + section.sh_size; at += sizeof(Elf64_Dyn)) {
        auto entry = At<Elf64_Dyn>(image, at);
        if (entry.d_tag == DT_NEEDED)
          needs.libraries.push_back(StringAt(image, sections.at(section.sh_link), entry.d_un.d_val));
      }
    }
    if (section.sh_type == SHT_GNU_verneed) {
      size_t file = section.sh_offset;
      for (size_t i = 0; i < section.sh_info; i++) {
        auto need = At<Elf64_Verneed>(image, file);
        size_t aux = file + need.vn_aux;
        for (int j = 0; j < need.vn_cnt; j++) {
          auto version = At<Elf64_Vernaux>(image, aux);
          needs.versions.push_back(StringAt(image, sections.at(section.sh_link), version.vna_name));
          aux += version.vna_next;
        }
        file += need.vn_next;
      }
    }
  }
  return needs;
}

// "GLIBC_2.3.4" -> {2, 3, 4}; anything else -> empty.
std::vector<int> GlibcVersion(const std::string& name) {
  const std::string prefix = "GLIBC_";
  std::vector<int> parts;
  if (name.compare(0, prefix.size(), prefix) != 0) return parts;
  size_t at = prefix.size();
  while (at < name.size()) {
    size_t end = name.find('.', at);
    if (end == std::string::npos) end = name.size();
    parts.push_back(std::stoi(name.substr(at, end - at)));
    at = end + 1;
  }
  return parts;
}

std::vector<int> Newest(const StubNeeds& needs) {
  std::vector<int> newest;
  for (const std::string& version : needs.versions) newest = std::max(newest, GlibcVersion(version));
  return newest;
}

// The reader itself, on this test program: linked the ordinary way on this
// machine, it needs the shared C++ library and this glibc's versions.
TEST(Stub, TheReaderSeesWhatAnOrdinaryProgramNeeds) {
  StubNeeds needs = ReadNeeds(support::ReadFile("/proc/self/exe"));
  EXPECT_NE(std::find(needs.libraries.begin(), needs.libraries.end(), "libstdc++.so.6"), needs.libraries.end());
  EXPECT_GT(Newest(needs), (std::vector<int>{2, 28}));
}

TEST(Stub, NeedsOnlyLibcOfGlibc228OrOlderAndCarriesNoSymbols) {
#ifdef KORVEX_SANITIZE
  GTEST_SKIP() << "the sanitizer build's stub is not the shipped one";
#endif
  StubNeeds needs = ReadNeeds(support::ReadFile(support::StubProgram()));
  for (const std::string& library : needs.libraries)
    EXPECT_TRUE(library == "libc.so.6" || library == "ld-linux-x86-64.so.2") << "needs " << library;
  for (const std::string& version : needs.versions) {
    EXPECT_FALSE(GlibcVersion(version).empty()) << "a version outside glibc: " << version;
    EXPECT_LE(GlibcVersion(version), (std::vector<int>{2, 28})) << "needs " << version;
  }
  EXPECT_FALSE(needs.versions.empty());
  EXPECT_FALSE(needs.hasSymbolTable);
}

}  // namespace
