// Paths from the program to native paths: the code page to UTF-8, and "\"
// to "/". Drive letters mean nothing here and are left as they are.
//
// The program learns its own path in OEM form, and a character outside the
// code pages does not survive that ("?" or a best fit). So that the package
// still finds its own file, the lossy forms of the program's own path, as
// the program would hold them, are recognised and mapped back to the file.
#include <string>

#include "platform/common/host.h"
#include "platform/posix/modules.h"
#include "platform/winapi.h"

namespace {

std::string WithSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string Converted(const std::string& s, void (*convert)(LPCSTR, LPSTR)) {
  std::string out(s.size(), '\0');
  convert(s.c_str(), out.data());
  return out;
}

// The lossy forms of the program's own path as the program would hold them,
// worked out once for the path they belong to: every path conversion asks,
// and the own path changes only when tests set another.
struct LossyForms {
  std::string own;  // the UTF-8 path these forms were made from
  bool lossless = true;  // then the program holds the path exactly
  std::string ansi[2];  // with slashes: OEM then OemToAnsi, and AnsiFromUtf8
  std::string oem[2];  // with slashes: OemFromUtf8, and AnsiFromUtf8 then AnsiToOem
};

const LossyForms& FormsOf(const std::string& own) {
  static LossyForms forms;
  static bool made = false;
  if (made && forms.own == own) return forms;
  forms = LossyForms();
  forms.own = own;
  made = true;
  std::string oem = host::OemFromUtf8(own);
  std::string fromAnsi = host::AnsiFromUtf8(own);
  forms.lossless = host::Utf8FromOem(oem.c_str()) == own && host::Utf8FromAnsi(fromAnsi.c_str()) == own;
  if (!forms.lossless) {
    forms.ansi[0] = WithSlashes(Converted(oem, OemToAnsi));
    forms.ansi[1] = WithSlashes(fromAnsi);
    forms.oem[0] = WithSlashes(oem);
    forms.oem[1] = WithSlashes(Converted(fromAnsi, AnsiToOem));
  }
  return forms;
}

// Whether `path` (ANSI when `ansi`, else OEM) names the program's own file
// in one of the forms its path takes once it has lost characters.
bool IsOwnLossyName(const char* path, bool ansi) {
  const std::string& own = host::OwnModulePath();
  if (own.empty()) return false;
  const LossyForms& forms = FormsOf(own);
  if (forms.lossless) return false;
  std::string given = WithSlashes(path);
  const std::string* candidates = ansi ? forms.ansi : forms.oem;
  return given == candidates[0] || given == candidates[1];
}

}  // namespace

namespace host {

std::string NativePathFromAnsi(const char* ansiPath) {
  if (!ansiPath) return std::string();
  if (IsOwnLossyName(ansiPath, true)) return OwnModulePath();
  return WithSlashes(Utf8FromAnsi(ansiPath));
}

std::string NativePathFromOem(const char* oemPath) {
  if (!oemPath) return std::string();
  if (IsOwnLossyName(oemPath, false)) return OwnModulePath();
  return WithSlashes(Utf8FromOem(oemPath));
}

}  // namespace host
