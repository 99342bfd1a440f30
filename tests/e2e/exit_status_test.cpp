// The exit status table of README, each row by a real run of a package.
#include <cstdio>
#include <filesystem>
#include <functional>

#include "tests/e2e/e2e_fixture.h"

TEST_F(E2eTest, TheExitStatusSaysHowTheRunWent) {
  struct Case {
    const char* row;
    std::vector<std::string> options;  // korvex-pack's
    std::function<std::vector<std::string>()> prepare;  // the script
    int status;
  };
  const Case cases[] = {
      {"every entry unzipped", {}, [this] { return std::vector<std::string>{"type 106 " + Shown(out), "click 1"}; }, 0},
      {"closed without a run", {}, [] { return std::vector<std::string>{"click 2"}; }, 0},
      {"a fatal error in a run",
       {},
       [this] {
         support::WriteFile(dir / "file", "a file where a folder should be");
         return std::vector<std::string>{"type 106 " + Shown(dir / "file/sub"), "click 1"};
       },
       1},
      {"the command could not start",
       {"--run", "no-such-program"},
       [this] { return std::vector<std::string>{"type 106 " + Shown(out), "click 1"}; },
       1},
      {"Cancel in a prompt",
       {},
       [this] {
         support::WriteFile(out + "/readme.txt", "old");
         return std::vector<std::string>{"type 106 " + Shown(out), "click 1", "answer Cancel"};
       },
       2},
      {"entries skipped",
       {},
       [this] {
         // An entry whose target is the running package: skipped after the
         // in-use notice.
         support::WriteFile(input + "/package", "not the package");
         return std::vector<std::string>{"type 106 " + Shown(dir.path()), "click 1", "answer OK"};
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    std::filesystem::remove_all(out);
    std::vector<std::string> script = c.prepare();
    RunResult r = Run(Pack(c.options), script);
    EXPECT_EQ(r.exitCode, c.status) << r.err;
    ASSERT_FALSE(r.transcript.empty());
    EXPECT_EQ(r.transcript.back(), "exit " + std::to_string(c.status));
    std::remove((input + "/package").c_str());
  }
  // A damaged package ends at start-up after its box; without a terminal or
  // a script the package cannot start at all.
  std::string package = Pack({});
  std::string bytes = support::ReadFile(package);
  bytes.resize(bytes.size() - 30);
  support::WriteFile(package, bytes);
  EXPECT_EQ(Run(package, {}).exitCode, 1);
  // (A Windows package without a script shows its dialog to the user.)
  if (!OnWindows()) {
    EXPECT_EQ(support::Run({Pack({})}, {{"KORVEX_SCRIPT", support::UNSET}}).exitCode, 255);
  }
}
