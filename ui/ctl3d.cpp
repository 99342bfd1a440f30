// The 3D look: an outside library, loaded when the package asks for it,
// draws the dialog and the message boxes. Without a complete library the
// plain look stays and nothing is said.
#include "base/state.h"
#include "ui/ui.h"

namespace {

typedef BOOL (*Ctl3dEntry)(HINSTANCE);

// LoadLibrary's results below 32 are error codes.
bool Loaded(HINSTANCE library) { return reinterpret_cast<uintptr_t>(library) >= 32; }

}  // namespace

void Use3dControls(int on, HINSTANCE instance) {
  if (state.ctl3dDisabled) return;
  if (!on) {
    if (state.ctl3dInUse) reinterpret_cast<Ctl3dEntry>(state.ctl3dUnregister)(instance);
    return;
  }
  HINSTANCE library = LoadLibrary("CTL3DV2.DLL");
  if (!Loaded(library)) library = LoadLibrary("CTL3D.DLL");
  if (!Loaded(library)) return;
  // The library stays loaded until the program ends, whatever follows.
  state.ctl3dLibrary = library;
  FARPROC autoSubclass = GetProcAddress(library, "Ctl3dAutoSubclass");
  FARPROC registerEntry = GetProcAddress(library, "Ctl3dRegister");
  state.ctl3dUnregister = GetProcAddress(library, "Ctl3dUnregister");
  if (!autoSubclass || !registerEntry || !state.ctl3dUnregister) return;
  state.ctl3dInUse = 1;
  reinterpret_cast<Ctl3dEntry>(registerEntry)(instance);
  reinterpret_cast<Ctl3dEntry>(autoSubclass)(instance);
}
