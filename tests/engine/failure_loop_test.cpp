// Failure loops, as SQLite runs them: on one package that takes every path
// of a run, the Nth allocation, the Nth write and the Nth read fail in
// turn, for N = 1, 2, ... until a run no longer meets its failure. Every run
// is the whole program (WinMain, unattended, through the test desktop) in a
// process of its own, so that an ending the program takes at once is seen
// as it is. Each must end with its written message and README's exit status
// for it, leave nothing held that the state record does not hold (no block,
// no open file), and leave on disk nothing but data of the package, each
// file as far as it was written.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "app/startup.h"
#include "base/abort.h"
#include "base/policy.h"
#include "base/state.h"
#include "tests/engine/engine_fixture.h"

using support::ZipEntry;

namespace {

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n++;
  return n;
}

// What one run in its own process said and did.
struct Outcome {
  int exitCode = -1;
  std::vector<std::string> boxes;  // "STYLE TEXT", in order
  std::string said;  // what it wrote on standard error itself
  int calls = 0;  // calls of the kind that fails, made in the run
  int leakedBlocks = 0;
  int leakedFiles = 0;
};

class FailureLoopTest : public EngineTest {
 protected:
  // The package: a self-check, settings with an intro and a command, a
  // stored and a deflated file of many pieces each (the window wraps), an
  // empty file, folders to make, a file already there (the prompt: kept),
  // a name that is not safe (a notice: skipped) and a symbolic link.
  void SetUp() override {
    EngineTest::SetUp();
    package = MakeLoopPackage(70000);
  }

  // The package with a deflated text of deflatedSize bytes.
  std::string MakeLoopPackage(size_t deflatedSize) {
    files = {{"top.txt", "top\n"},
             {"a/stored.bin", support::RandomBytes(9000, 1)},
             {"a/b/deflated.txt", support::TextLike(deflatedSize, 2)},
             {"a/b/empty", ""},
             {"kept.txt", "from the package\n"}};
    std::vector<ZipEntry> entries = {
        {.name = "top.txt", .data = files["top.txt"]},
        {.name = "a/", .data = "", .method = 0},
        {.name = "a/stored.bin", .data = files["a/stored.bin"], .method = 0},
        {.name = "a/b/deflated.txt", .data = files["a/b/deflated.txt"], .extra = support::UnixModeField(0100640)},
        {.name = "../outside", .data = "evil"},
        {.name = "a/b/empty", .data = ""},
        {.name = "kept.txt", .data = files["kept.txt"]},
        {.name = "link", .data = "a/b/deflated.txt", .method = 0, .extra = support::UnixModeField(0120777)},
    };
    return MakePackage(entries, {.stubCrc = true, .settings = {"", "", "", "Welcome"}});
  }

  // What a run left in the unzip folder: each name with its content, a
  // folder's as "/", a link's as "-> TARGET".
  std::map<std::string, std::string> LeftOnDisk() {
    std::map<std::string, std::string> left;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out, ec)) {
      std::string name = std::filesystem::relative(e.path(), out).string();
      if (e.is_symlink())
        left[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
      else if (e.is_directory())
        left[name] = "/";
      else
        left[name] = support::ReadFile(e.path().string());
    }
    return left;
  }

  // One whole run with `fail` set up before it, in a child process.
  Outcome Run(const std::function<void()>& fail, const std::function<int()>& calls) {
    std::filesystem::remove_all(out);
    support::WriteFile(out + "/kept.txt", "already there\n");
    int report[2];
    if (pipe(report) != 0) ADD_FAILURE() << "pipe";
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      int devNull = open("/dev/null", O_RDONLY);
      dup2(devNull, 0);
      dup2(report[1], 2);
      static char target[] = "--target";
      static std::string folder = out;
      platform_test::SetOwnModulePath(package);
      char* words[] = {target, folder.data()};
      DecideRunPolicy(2, words);
      platform_test::CatchFatalExits(false);
      // The host holds the package's folder open for the task's life once
      // the program has asked for its own path (the path's short form).
      char own[MAX_PATH_LENGTH + 1];
      GetModuleFileName(nullptr, own, sizeof own);
      int blocks = platform_test::LiveBlocks();
      int descriptors = OpenDescriptors();
      fail();
      int status = WinMain(nullptr, nullptr, nullptr, 0);
      int made = calls();
      platform_test::FailAllocations(-1, 0);
      platform_test::FailReads(-1, 0);
      platform_test::FailWrites(-1, 0);
      ResetExtractorForTests();
      std::FILE* to = fdopen(report[1], "w");
      std::fprintf(to, "\n@calls %d\n@blocks %d\n@files %d\n", made, platform_test::LiveBlocks() - blocks,
                   OpenDescriptors() - descriptors);
      for (const platform_test::BoxRecord& box : platform_test::Boxes()) {
        std::fprintf(to, "@box 0x%x %s\n", box.style & MB_ICONMASK, box.text.c_str());
      }
      std::fclose(to);
      _exit(status);
    }
    close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(report[0]);
    int wait = 0;
    waitpid(child, &wait, 0);
    Outcome o;
    o.exitCode = WIFEXITED(wait) ? WEXITSTATUS(wait) : 1000 + WTERMSIG(wait);
    size_t at = text.find("\n@calls ");
    o.said = text.substr(0, at);
    if (at != std::string::npos) {
      std::sscanf(text.c_str() + at, "\n@calls %d\n@blocks %d\n@files %d", &o.calls, &o.leakedBlocks, &o.leakedFiles);
      for (size_t box = text.find("\n@box ", at); box != std::string::npos; box = text.find("\n@box ", box + 1)) {
        size_t end = text.find('\n', box + 1);
        o.boxes.push_back(text.substr(box + 6, end - box - 6));
      }
    } else {
      o.calls = -1;  // ended inside the run: every call was made
    }
    return o;
  }

  // Checks one run that met its failure: a fatal box must begin with one of
  // `fatal`; true when the run ended without meeting it (the loop is over).
  bool Check(const Outcome& o, int n, const std::vector<std::string>& fatal) {
    SCOPED_TRACE(o.said + (o.boxes.empty() ? "" : o.boxes.back()));
    EXPECT_EQ(o.leakedBlocks, 0);
    EXPECT_EQ(o.leakedFiles, 0);
    // Nothing on disk but the package's data, each file as far as written.
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out, ec)) {
      std::string name = std::filesystem::relative(e.path(), out).string();
      if (e.is_symlink()) {
        EXPECT_EQ(std::filesystem::read_symlink(e.path()).string(), "a/b/deflated.txt");
        continue;
      }
      if (e.is_directory()) {
        EXPECT_TRUE(name == "a" || name == "a/b") << name;
        continue;
      }
      std::string data = support::ReadFile(e.path().string());
      if (name == "kept.txt") {
        EXPECT_EQ(data, "already there\n");
        continue;
      }
      if (!files.count(name)) {
        ADD_FAILURE() << name << " is no file of the package";
        continue;
      }
      EXPECT_TRUE(data.size() <= files[name].size() && files[name].compare(0, data.size(), data) == 0)
          << name << ": " << data.size() << " bytes on disk";
    }
    EXPECT_FALSE(support::FileExists(dir / "outside"));

    // The exit status of README's table for what the run showed last.
    bool fatalBox = !o.boxes.empty() && o.boxes.back().rfind("0x10 ", 0) == 0;
    bool unzipped = !o.boxes.empty() && o.boxes.back().find("file(s) unzipped successfully") != std::string::npos;
    if (o.calls < 0) {
      // The program ended at once: with its words on standard error.
      EXPECT_FALSE(o.said.empty());
      EXPECT_TRUE(o.exitCode == 1 || o.exitCode == TASK_FAILED_EXIT_CODE) << o.exitCode;
      return false;
    }
    if (fatalBox) {
      EXPECT_EQ(o.exitCode, EXIT_FAILED);
      bool known = false;
      for (const std::string& text : fatal) known = known || o.boxes.back().rfind("0x10 " + text, 0) == 0;
      EXPECT_TRUE(known) << o.boxes.back();
    } else if (unzipped) {
      EXPECT_EQ(o.exitCode, EXIT_SKIPPED);
    } else {
      // Only without memory for the dialog's template is nothing shown: the
      // dialog is not, and the program ends as a dialog closed.
      EXPECT_EQ(std::string(kind_), "allocations");
      EXPECT_TRUE(o.boxes.empty());
      EXPECT_EQ(o.exitCode, EXIT_DONE);
    }
    EXPECT_EQ(o.said, "");
    return o.calls < n;
  }

  // Runs the loop for one kind of failure; the number of runs.
  int Loop(const char* kind, const std::function<void(int)>& failNth, const std::function<int()>& calls,
           const std::vector<std::string>& fatal) {
    kind_ = kind;
    int n = 1;
    for (;; n++) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(n));
      Outcome o = Run([&] { failNth(n); }, calls);
      if (Check(o, n, fatal) || n > 5000 || HasFatalFailure()) break;
    }
    // The run that met no failure unzipped everything.
    for (const auto& [name, data] : files) {
      if (name != "kept.txt") {
        EXPECT_EQ(support::ReadFile(out + "/" + name), data) << name;
      }
    }
    std::printf("failure loop: %d %s tried\n", n - 1, kind);
    return n;
  }

  std::map<std::string, std::string> files;
  std::string package;
  const char* kind_ = "";
};

}  // namespace

TEST_F(FailureLoopTest, EveryAllocationWriteAndReadMayFail) {
  Outcome clean = Run([] {}, [] { return 0; });
  EXPECT_EQ(clean.exitCode, EXIT_SKIPPED) << clean.said;
  const std::string corrupt = "Korvex Self-Extractor header corrupt.";
  EXPECT_GT(Loop("allocations", [](int n) { platform_test::FailAllocations(n - 1); }, platform_test::AllocationCount,
                 {"not enough memory", corrupt}),
            1);
  EXPECT_GT(Loop("writes", [](int n) { platform_test::FailWrites(n - 1); }, platform_test::WriteCount,
                 {"Error writing to " + support::DosPath(out) + "\\"}),
            1);
  EXPECT_GT(Loop("reads", [](int n) { platform_test::FailReads(n - 1); }, platform_test::ReadCount,
                 {"Error reading " + package + ".", corrupt, "Zip file is damaged"}),
            1);
}

// Decoding ahead on a second thread changes nothing a run shows or leaves:
// whichever allocation, write or read fails, the run with a second thread
// for every entry ends as the run on one thread does, box for box, with the
// same exit status and the same bytes on disk. The deflated text is longer
// than the second thread may decode ahead, so that it waits for the writes
// too.
TEST_F(FailureLoopTest, ASecondThreadChangesNothingAFailingRunShowsOrLeaves) {
  package = MakeLoopPackage(600000);
  for (const FailingCall& kind : FAILING_CALLS) {
    int n = 1;
    for (;; n++) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(n));
      Outcome one = Run([&] { setenv("KORVEX_TEST_THREADS", "none", 1), kind.failNth(n); }, kind.calls);
      std::map<std::string, std::string> leftByOne = LeftOnDisk();
      Outcome two = Run([&] { setenv("KORVEX_TEST_THREADS", "all", 1), kind.failNth(n); }, kind.calls);
      EXPECT_EQ(two.exitCode, one.exitCode);
      EXPECT_EQ(two.boxes, one.boxes);
      EXPECT_EQ(two.said, one.said);
      EXPECT_EQ(two.calls, one.calls);
      EXPECT_TRUE(LeftOnDisk() == leftByOne);
      // A run that ended at once (calls -1) made every call; one that made
      // fewer than n met no failure, and the loop is over.
      if ((one.calls >= 0 && one.calls < n) || n > 5000 || HasFailure()) break;
    }
    std::printf("one thread against two: %d %s tried\n", n, kind.name);
  }
}
