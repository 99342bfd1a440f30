// A package made by korvex-pack from a folder of a few hundred files in
// nested folders: Info-ZIP accepts it, and the engine unzips it to files
// identical to the originals, dated as archived.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>

#include "base/state.h"
#include "tests/engine/engine_fixture.h"

namespace {

struct Original {
  std::string name;
  std::string data;
  time_t mtime;
};

std::vector<Original> MakeTree(const std::string& root) {
  std::vector<Original> files;
  for (int i = 0; i < 320; i++) {
    std::string name = "d" + std::to_string(i % 7) + "/s" + std::to_string(i % 5) + "/f" + std::to_string(i) +
                       (i % 3 ? ".txt" : ".bin");
    size_t size = i % 11 == 0 ? static_cast<size_t>(i) * 997 : static_cast<size_t>(i * 37 % 5000);
    std::string data = i % 3 ? support::TextLike(size, static_cast<uint32_t>(i)) : support::RandomBytes(size, i);
    support::WriteFile(root + "/" + name, data);
    // Even seconds: DOS times have two-second steps.
    time_t mtime = 1600000000 + i * 3602;
    mtime -= mtime % 2;
    struct utimbuf times = {mtime, mtime};
    utime((root + "/" + name).c_str(), &times);
    files.push_back({name, data, mtime});
  }
  return files;
}

}  // namespace

TEST_F(EngineTest, PackageFromAFolderRoundTrips) {
  std::string input = dir / "input";
  std::vector<Original> files = MakeTree(input);
  std::string package = dir / "package";
  support::ProcessResult packed = support::Run({support::PackProgram(), "-o", package, input});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  support::ProcessResult tested = support::Run({"/usr/bin/unzip", "-t", package});
  EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
  EXPECT_NE(tested.out.find("No errors detected"), std::string::npos) << tested.out;

  LoadConfig(package);
  ASSERT_TRUE(Start(package));
  EXPECT_EQ(Unzip(out), 0);
  EXPECT_EQ(state.extractedCount, files.size());
  for (const Original& f : files) {
    SCOPED_TRACE(f.name);
    std::string path = out + "/" + f.name;
    ASSERT_EQ(support::ReadFile(path), f.data);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, f.mtime);
  }
}
