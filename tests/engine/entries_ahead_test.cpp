// Entries decoded ahead on a second thread: whichever read, allocation or
// write fails, a run leaves what a run on one thread leaves, including the
// decoder's window that the next run in the same program starts from; a
// package that changes under the run is a read error, never output decoded
// from other bytes than the program read.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "base/state.h"
#include "tests/engine/engine_fixture.h"

using support::ZipEntry;

namespace {

struct Left {
  uint16_t code;
  std::vector<std::string> boxes;
  std::map<std::string, std::string> files;
  std::string window;  // the window the next stream inherits
  uint16_t lastByte;
  int calls;
};

}  // namespace

class EntriesAheadTest : public EngineTest {
 protected:
  void TearDown() override {
    unsetenv("KORVEX_TEST_THREADS");
    platform_test::ChangeRead(-1);
    EngineTest::TearDown();
  }

  // Many small deflated entries, one of several window turns, a stored one,
  // a folder, a deflated link, and one the run passes over (its file is
  // there already).
  std::vector<ZipEntry> Entries() {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 12; i++) {
      entries.push_back({.name = "f" + std::to_string(i) + ".txt", .data = support::TextLike(300 + i * 900, i)});
    }
    entries.insert(entries.begin() + 3, {.name = "turns.txt", .data = support::TextLike(80000, 40)});
    entries.insert(entries.begin() + 5, {.name = "stored.bin", .data = support::RandomBytes(3000, 41), .method = 0});
    entries.insert(entries.begin() + 6, {.name = "sub/", .data = "", .method = 0});
    entries.insert(entries.begin() + 8, {.name = "there.txt", .data = support::TextLike(5000, 42)});
    entries.insert(entries.begin() + 10, {.name = "link", .data = "f0.txt", .extra = support::UnixModeField(0120777)});
    return entries;
  }

  Left RunWith(const char* threads, const std::function<void()>& fail, const std::function<int()>& calls,
              const std::vector<ZipEntry>& entries) {
    TearDown();
    SetUp();
    platform_test::FailAllocations(-1, 0);
    platform_test::FailReads(-1, 0);
    platform_test::FailWrites(-1, 0);
    platform_test::ChangeRead(-1);
    setenv("KORVEX_TEST_THREADS", threads, 1);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    support::WriteFile(out + "/there.txt", "kept\n");
    EXPECT_TRUE(Start(MakePackage(entries)));
    fail();
    Left left;
    left.code = Unzip(out);
    left.calls = calls();
    left.boxes = BoxTexts();
    for (const auto& e : std::filesystem::recursive_directory_iterator(out)) {
      if (e.is_regular_file()) left.files[e.path().string()] = support::ReadFile(e.path().string());
    }
    left.window.assign(reinterpret_cast<const char*>(state.decoder.window) + WINDOW_SIZE, WINDOW_SIZE);
    left.lastByte = state.decoder.lastByte;
    return left;
  }
};

TEST_F(EntriesAheadTest, AFailureAnywhereLeavesWhatOneThreadLeaves) {
  for (const FailingCall& kind : FAILING_CALLS) {
    for (int n = 1;; n++) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n));
      const Left one = RunWith("none", [&] { kind.failNth(n); }, kind.calls, Entries());
      const Left two = RunWith("all", [&] { kind.failNth(n); }, kind.calls, Entries());
      EXPECT_EQ(two.code, one.code);
      EXPECT_EQ(two.boxes, one.boxes);
      EXPECT_EQ(two.calls, one.calls);
      EXPECT_TRUE(two.files == one.files);
      EXPECT_TRUE(two.window == one.window);
      EXPECT_EQ(two.lastByte, one.lastByte);
      // A run that made fewer calls than n met no failure: the loop is over.
      if (one.calls < n || n > 3000 || HasFailure()) break;
    }
  }
}

TEST_F(EntriesAheadTest, APackageChangedUnderTheRunIsAReadErrorNeverOtherOutput) {
  // Deflated as stored blocks, so that a changed byte of the data decodes
  // (into other output) instead of ending the stream.
  const std::string data = support::TextLike(6000, 50);
  const std::vector<ZipEntry> entries = {{.name = "first.txt", .data = "first\n"},
                                         {.name = "changed.txt", .data = data, .compressed = support::RawDeflate(data, 0)},
                                         {.name = "last.txt", .data = "last\n"}};
  const int reads = RunWith("none", [] {}, platform_test::ReadCount, entries).calls;
  int changedData = 0;
  for (int n = 1; n <= reads; n++) {
    SCOPED_TRACE("read " + std::to_string(n));
    const Left one = RunWith("none", [&] { platform_test::ChangeRead(n - 1); }, platform_test::ReadCount, entries);
    const Left two = RunWith("all", [&] { platform_test::ChangeRead(n - 1); }, platform_test::ReadCount, entries);
    if (one.boxes == two.boxes) {
      // A header, a name or bits the stream does not use: as on one thread.
      EXPECT_TRUE(two.files == one.files);
      continue;
    }
    // One thread decodes the changed data: a bad CRC, or, where the change
    // fell on bits the stream does not use, the same files. The entry
    // decoded ahead from the package's bytes as they were stops at the read
    // that differs, having written none of the changed data.
    changedData++;
    ASSERT_FALSE(two.boxes.empty());
    EXPECT_EQ(two.boxes.back().rfind("Error reading", 0), 0u) << two.boxes.back();
    if (!one.boxes.empty()) {
      EXPECT_EQ(one.boxes.back().rfind("ZIP damaged: file", 0), 0u) << one.boxes.back();
    }
    for (const auto& [name, content] : two.files) {
      EXPECT_TRUE(content.empty() || content == data || content == "first\n" || content == "kept\n") << name;
    }
  }
  EXPECT_GT(changedData, 0);
}
