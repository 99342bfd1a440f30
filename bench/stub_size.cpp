// The stub's size, and what takes the space.
//
// Every package carries a copy of the stub, so its size is a figure of the
// product. This prints the size of the stub as built (stripped, as shipped)
// and, from the map its link writes (korvex-sfx.map beside it), the bytes
// each part brings: the stub's own folders, the C++ runtime, the terminfo
// library, libc's start-up glue and what the linker makes (dynamic tables,
// the unwind table index), split into code, read-only data, unwind tables
// and the rest. The file also holds headers and page padding, shown as the
// remainder.
//
//   bench_stub_size [STUB]
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

// Which part of the stub an input file of the link belongs to.
std::string PartOf(const std::string& input) {
  static const std::pair<const char*, const char*> PARTS[] = {
      {"libkorvex_platform.a", "platform (host, desktop)"},
      {"libkorvex_core.a", "core (app, package, unzip, inflate, ui)"},
      {"korvex_stub_runtime", "stub runtime (glibc versions, C++ pieces)"},
      {"main.cpp", "core (app, package, unzip, inflate, ui)"},
      // Link-time optimisation leaves the stub's own code in pieces of its
      // own making, folders mixed.
      {"ltrans", "stub code, app to platform (link-time optimised)"},
      {"libtinfo.a", "terminfo library (ncurses' libtinfo)"},
      {"libstdc++", "C++ runtime (libstdc++, libgcc)"},
      {"libgcc", "C++ runtime (libstdc++, libgcc)"},
  };
  for (const auto& [name, part] : PARTS) {
    if (input.find(name) != std::string::npos) return part;
  }
  return "linker-made tables, start-up glue";
}

std::string KindOf(const std::string& section) {
  if (section.rfind(".text", 0) == 0) return "code";
  if (section.rfind(".rodata", 0) == 0) return "rodata";
  if (section.rfind(".eh_frame", 0) == 0 || section.rfind(".gcc_except_table", 0) == 0) return "unwind";
  return "other";
}

}  // namespace

int main(int argc, char** argv) {
  std::string stub = argc > 1 ? argv[1] : std::string(KORVEX_BUILD_DIR) + "/korvex-sfx";
  struct stat file;
  if (stat(stub.c_str(), &file) != 0) {
    std::fprintf(stderr, "bench_stub_size: cannot read %s\n", stub.c_str());
    return 1;
  }
  std::printf("stub %s: %lld bytes (%.1f kB), stripped\n", stub.c_str(), static_cast<long long>(file.st_size),
              static_cast<double>(file.st_size) / 1000.0);

  std::ifstream map(stub + ".map");
  if (!map) {
    std::printf("(no link map at %s.map: no breakdown)\n", stub.c_str());
    return 0;
  }
  // In the map's memory part, an input section is " .name 0xADDRESS 0xSIZE
  // file", its name alone on the line before when it is long. Sections that
  // take no room in the file (.bss, .tbss) and what strip removes are left out.
  const std::regex whole(R"(^ (\.\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$)");
  const std::regex nameOnly(R"(^ (\.\S+)\s*$)");
  std::map<std::string, std::map<std::string, long>> parts;
  std::string line, pending;
  bool inMemoryMap = false;
  long counted = 0;
  while (std::getline(map, line)) {
    if (line.rfind("Linker script and memory map", 0) == 0) inMemoryMap = true;
    if (!inMemoryMap) continue;
    std::smatch m;
    if (std::regex_match(line, m, nameOnly)) {
      pending = m[1];
      continue;
    }
    if (!std::regex_match(line, m, whole)) {
      pending.clear();
      continue;
    }
    std::string section = m[1].matched ? m[1].str() : pending;
    pending.clear();
    if (section.empty() || std::regex_search(section, std::regex(R"(bss|debug|comment|note|symtab|strtab)"))) continue;
    long size = std::stol(m[2], nullptr, 16);
    parts[PartOf(m[3])][KindOf(section)] += size;
    counted += size;
  }
  std::printf("%-50s %8s %8s %8s %8s %8s\n", "part", "total", "code", "rodata", "unwind", "other");
  for (auto& [part, kinds] : parts) {
    long total = 0;
    for (auto& [kind, size] : kinds) total += size;
    std::printf("%-50s %8ld %8ld %8ld %8ld %8ld\n", part.c_str(), total, kinds["code"], kinds["rodata"],
                kinds["unwind"], kinds["other"]);
  }
  std::printf("%-50s %8ld\n", "headers, padding", static_cast<long>(file.st_size) - counted);
  return 0;
}
