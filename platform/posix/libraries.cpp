// LoadLibrary and GetProcAddress: the 3D-controls libraries, and no others.
//
// No CTL3D library exists on this host. While the terminal desktop runs, it
// offers a built-in CTL3DV2.DLL whose entries switch its 3D look on and
// off. A test build chooses instead which libraries exist, and which entries
// each lacks: "CTL3D.DLL", or "CTL3DV2.DLL:-Ctl3dUnregister", several
// separated by commas; and it is told of every load and every entry called.
#include <string>
#include <vector>

#include "platform/common/host.h"
#include "platform/common/hooks.h"
#include "platform/winapi.h"

namespace {

// Handles of loaded libraries count from here; 2 (file not found) is the
// error for a library that does not exist.
constexpr uintptr_t FIRST_LIBRARY = 33;
constexpr uintptr_t LIBRARY_NOT_FOUND = 2;

const char* const ENTRIES[] = {"Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"};

struct Library {
  std::string name;
  std::vector<std::string> missing;  // entries it lacks
};

void Log(const std::string& line) { hooks::LibraryCalled(line); }

std::vector<Library> Parse(const std::string& list) {
  std::vector<Library> libraries;
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? list.size() + 1 : comma + 1;
    size_t colon = item.find(':');
    Library library;
    library.name = item.substr(0, colon);
    if (library.name.empty()) continue;
    while (colon != std::string::npos) {
      size_t next = item.find(':', colon + 1);
      std::string part = item.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
      if (part.size() > 1 && part[0] == '-') library.missing.push_back(part.substr(1));
      colon = next;
    }
    libraries.push_back(library);
  }
  return libraries;
}

// The libraries that exist right now.
std::vector<Library> Libraries() {
  if (const std::string* list = hooks::Libraries()) return Parse(*list);
  if (host::TerminalDesktopActive()) return {Library{"CTL3DV2.DLL", {}}};
  return {};
}

// A name without an extension means a .DLL, as on the platform.
std::string WithExtension(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
  return dot == std::string::npos ? name + ".DLL" : name;
}

BOOL Ctl3dRegister(HINSTANCE) {
  Log("Ctl3dRegister");
  host::SetThreeDLook(true);
  return TRUE;
}

BOOL Ctl3dAutoSubclass(HINSTANCE) {
  Log("Ctl3dAutoSubclass");
  host::SetThreeDLook(true);
  return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE) {
  Log("Ctl3dUnregister");
  host::SetThreeDLook(false);
  return TRUE;
}

typedef BOOL (*Ctl3dEntry)(HINSTANCE);
const Ctl3dEntry ENTRY_CODE[] = {Ctl3dRegister, Ctl3dAutoSubclass, Ctl3dUnregister};

}  // namespace

HINSTANCE LoadLibrary(LPCSTR name) {
  std::string wanted = WithExtension(name ? name : "");
  std::vector<Library> libraries = Libraries();
  uintptr_t result = LIBRARY_NOT_FOUND;
  for (size_t i = 0; i < libraries.size(); i++) {
    if (lstrcmpi(WithExtension(libraries[i].name).c_str(), wanted.c_str()) == 0) {
      result = FIRST_LIBRARY + i;
      break;
    }
  }
  Log("LoadLibrary " + std::string(name ? name : "") + " -> " + std::to_string(result));
  return reinterpret_cast<HINSTANCE>(result);
}

FARPROC GetProcAddress(HINSTANCE library, LPCSTR entry) {
  auto handle = reinterpret_cast<uintptr_t>(library);
  // An entry given by ordinal is a small number, not a name; none exists.
  if (!entry || reinterpret_cast<uintptr_t>(entry) <= 0xFFFF) return nullptr;
  std::vector<Library> libraries = Libraries();
  if (handle < FIRST_LIBRARY || handle - FIRST_LIBRARY >= libraries.size()) return nullptr;
  const Library& loaded = libraries[handle - FIRST_LIBRARY];
  for (const std::string& missing : loaded.missing) {
    if (lstrcmpi(missing.c_str(), entry) == 0) return nullptr;
  }
  for (size_t i = 0; i < sizeof ENTRIES / sizeof ENTRIES[0]; i++) {
    if (lstrcmpi(ENTRIES[i], entry) == 0) return reinterpret_cast<FARPROC>(ENTRY_CODE[i]);
  }
  return nullptr;
}
