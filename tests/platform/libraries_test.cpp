// The 3D-controls libraries: none by default, the ones a test names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/winapi.h"
#include "tests/support/support.h"

namespace {

// The signature used to call the entries returned by GetProcAddress; each one takes an instance
// and returns BOOL.
typedef BOOL (*Ctl3dEntry)(HINSTANCE);

// Turns the handle into an integer for comparison; 2 is what a library that is not offered
// returns, and Windows 3.x callers treat a value below 32 as failure.
uintptr_t Load(const char* name) { return reinterpret_cast<uintptr_t>(LoadLibrary(name)); }

TEST(Libraries, NoneExistByDefault) {
  unsetenv("KORVEX_TEST_LIBRARIES");
  EXPECT_EQ(Load("CTL3DV2.DLL"), 2u);
  EXPECT_EQ(Load("CTL3D.DLL"), 2u);
}

TEST(Libraries, EnvironmentChoosesAndLogFileRecords) {
  support::TempDir dir;
  setenv("KORVEX_TEST_LIBRARIES", "CTL3DV2.DLL", 1);
  setenv("KORVEX_TEST_LIBRARY_LOG", (dir / "log").c_str(), 1);
  HINSTANCE library = LoadLibrary("CTL3DV2.DLL");
  FARPROC reg = GetProcAddress(library, "Ctl3dRegister");
  ASSERT_NE(reg, nullptr);
  // Calling the entry writes a line to the log; looking it up does not.
  reinterpret_cast<Ctl3dEntry>(reg)(nullptr);
  EXPECT_EQ(Load("CTL3D.DLL"), 2u);
  unsetenv("KORVEX_TEST_LIBRARIES");
  unsetenv("KORVEX_TEST_LIBRARY_LOG");
  // The log keeps the name exactly as it was asked for, and each library that is offered gets 33.
  EXPECT_EQ(support::ReadFile(dir / "log"),
            "LoadLibrary CTL3DV2.DLL -> 33\nCtl3dRegister\nLoadLibrary CTL3D.DLL -> 2\n");
}

// The hook outlasts the test: it comes last.
TEST(Libraries, TestsChooseLibrariesAndMissingEntries) {
  platform_test::LibraryCallLog().clear();
  // Handles follow list order, so CTL3D.DLL gets 33 and CTL3DV2.DLL gets 34; ":-Ctl3dUnregister"
  // takes that entry away from CTL3DV2.DLL only.
  platform_test::SetLibraries("CTL3D.DLL,CTL3DV2.DLL:-Ctl3dUnregister");
  EXPECT_EQ(Load("CTL3DV2"), 34u);  // the extension is implied
  // Names match without regard to case.
  uintptr_t library = Load("ctl3d.dll");
  EXPECT_EQ(library, 33u);
  EXPECT_EQ(Load("OTHER.DLL"), 2u);
  HINSTANCE handle = reinterpret_cast<HINSTANCE>(library);
  for (const char* entry : {"Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister"}) {
    FARPROC address = GetProcAddress(handle, entry);
    ASSERT_NE(address, nullptr) << entry;
    EXPECT_TRUE(reinterpret_cast<Ctl3dEntry>(address)(nullptr));
  }
  HINSTANCE lacking = reinterpret_cast<HINSTANCE>(Load("CTL3DV2.DLL"));
  EXPECT_NE(GetProcAddress(lacking, "Ctl3dRegister"), nullptr);
  // The removed entry, an unknown name, a lookup by ordinal and a failure handle all give null.
  EXPECT_EQ(GetProcAddress(lacking, "Ctl3dUnregister"), nullptr);
  EXPECT_EQ(GetProcAddress(handle, "Ctl3dColorChange"), nullptr);
  EXPECT_EQ(GetProcAddress(handle, MAKEINTRESOURCE(5)), nullptr);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HINSTANCE>(2), "Ctl3dRegister"), nullptr);
  std::vector<std::string> expected = {
      "LoadLibrary CTL3DV2 -> 34", "LoadLibrary ctl3d.dll -> 33", "LoadLibrary OTHER.DLL -> 2",
      "Ctl3dRegister", "Ctl3dAutoSubclass", "Ctl3dUnregister", "LoadLibrary CTL3DV2.DLL -> 34"};
  // Only loads and calls are logged, not GetProcAddress lookups.
  EXPECT_EQ(platform_test::LibraryCallLog(), expected);
  platform_test::SetLibraries("");
  // An empty list brings back the default, where no library is offered.
  EXPECT_EQ(Load("CTL3D.DLL"), 2u);
}

}  // namespace
