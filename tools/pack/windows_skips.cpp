#include "tools/pack/windows_skips.h"

#include <locale.h>
#include <wctype.h>

#include <map>

#include "platform/common/windows_names.h"
#include "tools/pack/codepage.h"
#include "tools/pack/fail.h"

namespace {

// A name as Windows compares names: each character in upper case (NTFS
// compares by a table of simple upper-case mappings, which C.UTF-8's
// towupper gives).
std::string CaseFolded(const std::string& utf8) {
  static locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::u32string text;
  if (!DecodeUtf8(utf8, text)) return utf8;
  for (char32_t& c : text) {
    if (unicode != static_cast<locale_t>(0)) {
      c = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), unicode));
    } else if (c >= 'a' && c <= 'z') {
      c = c - 'a' + 'A';
    }
  }
  return EncodeUtf8(text);
}

std::string Quoted(const std::string& name) { return "\"" + Printable(name) + "\""; }

}  // namespace

std::vector<std::string> WindowsStubSkips(const std::vector<PackedName>& names) {
  std::vector<std::string> lines;
  // Files and folders by their case-folded path (folders without their
  // "/"): two files there, or a file and a folder, are one name to Windows.
  // Folders alone may differ in case: their files meet in one folder.
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> folders;
  auto clash = [&](const std::string& first, const std::string& second) {
    lines.push_back(Quoted(first) + " and " + Quoted(second) +
                    ": one name to Windows, which ignores case; the Windows stub would unzip only one");
  };
  for (const PackedName& n : names) {
    std::string_view part;
    windows_names::Problem problem = windows_names::Check(n.name, &part);
    if (problem != windows_names::Problem::NONE) {
      std::string where = part == n.name ? "" : " (in " + Quoted(std::string(part)) + ")";
      lines.push_back(Quoted(n.name) + ": " + windows_names::Describe(problem) + where +
                      "; the Windows stub would pass it over");
      continue;
    }
    if (n.isLink) {
      lines.push_back(Quoted(n.name) + ": a symbolic link; the Windows stub would pass it over");
      continue;
    }
    bool folder = !n.name.empty() && n.name.back() == '/';
    std::string path = folder ? n.name.substr(0, n.name.size() - 1) : n.name;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      std::string level = path.substr(0, slash);
      std::string key = CaseFolded(level);
      bool first = folders.emplace(key, level).second;
      if (auto file = files.find(key); first && file != files.end()) clash(file->second, level + "/");
    }
    std::string key = CaseFolded(path);
    if (folder) {
      bool first = folders.emplace(key, path).second;
      if (auto file = files.find(key); first && file != files.end()) clash(file->second, n.name);
      continue;
    }
    if (auto other = files.find(key); other != files.end()) {
      if (other->second != path) clash(other->second, path);
    } else if (auto f = folders.find(key); f != folders.end()) {
      clash(f->second + "/", path);
    } else {
      files.emplace(key, path);
    }
  }
  return lines;
}
