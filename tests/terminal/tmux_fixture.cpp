#include "tests/terminal/tmux_fixture.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

// Generous: the tests share two cores with other builds, and the sanitizer
// build is slow to start.
constexpr auto DEADLINE = std::chrono::seconds(20);
constexpr auto POLL = std::chrono::milliseconds(50);
const char SESSION[] = "korvex";

// The wrapper: $1 the folder it records into, $2 the package, started with
// SIGHUP ignored when KORVEX_TEST_NOHUP is set. Ctrl+C, sent
// to both, ends only the package (a trapped signal is reset to its default
// in the package); core dumps are off for the signal tests. When the server
// goes, the hangup ends the wrapper and then the package.
const char WRAPPER[] = R"(#!/bin/sh
trap : INT
ulimit -c 0
stty -g > "$1/stty.before"
echo "wrapper: started"
sh -c 'echo $$ > "$0/pid"; [ -z "$KORVEX_TEST_NOHUP" ] || trap "" HUP; exec "$1"' "$1" "$2"
code=$?
stty -g > "$1/stty.after"
echo "wrapper: exit $code"
echo $code > "$1/code.part" && mv "$1/code.part" "$1/code"
exec sleep 600
)";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

void TmuxTest::SetUp() {
  input = dir / "input";
  support::WriteSampleInput(input);
  out = dir / "out";
  socket_ = dir / "tmux.sock";
  runDir_ = dir / "run";
  support::MakeDirs(runDir_);
  home = dir / "home";
  support::MakeDirs(home);
  support::WriteFile(dir / "wrapper.sh", WRAPPER);
  // The session starts with a placeholder; Start puts the package in it.
  support::ProcessResult r =
      Tmux({"new-session", "-d", "-s", SESSION, "-x", "100", "-y", "30", "sleep 600"});
  if (r.exitCode != 0) GTEST_SKIP() << "tmux cannot start here: " << r.err;
  started_ = true;
  // The pane's output is kept across the packages Start puts in it.
  r = Tmux({"pipe-pane", "-t", SESSION, "cat >> " + Quote(runDir_ + "/output")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

void TmuxTest::TearDown() { CloseTerminal(); }

void TmuxTest::CloseTerminal() {
  if (started_) Tmux({"kill-server"});
  started_ = false;
}

support::ProcessResult TmuxTest::Tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"/usr/bin/env", "tmux", "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return support::Run(argv);
}

std::string TmuxTest::Pack(const std::vector<std::string>& options, const std::string& folder) {
  return support::Pack(options, dir / "package", folder.empty() ? input : folder);
}

void TmuxTest::Start(const std::string& package, int width, int height, bool hangupIgnored) {
  // What an earlier run in the same test recorded.
  for (const char* name : {"code", "pid", "stty.before", "stty.after"}) std::remove((runDir_ + "/" + name).c_str());
  if (support::FileExists(runDir_ + "/output")) std::filesystem::resize_file(runDir_ + "/output", 0);
  Resize(width, height);
  // No script: the package must choose the terminal. A UTF-8 locale and a
  // terminal type with colours and a mouse, whatever the machine has set.
  std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  // The signal tests need the default end of SIGSEGV, not the sanitizer's.
  asan += std::string(asan.empty() ? "" : ":") + "handle_segv=0";
  // A package that outlives its terminal ends through the exit path, where
  // the sanitizer build's leak check stops the process's threads with a
  // tracer of its own; after a hangup that now and then spun for ever (in
  // sched_yield, the package already past its last own step). Whether it
  // ends is what that test asks; leaks are checked by every other run.
  if (hangupIgnored) asan += ":detect_leaks=0";
  std::string command = "exec env -u KORVEX_SCRIPT -u KORVEX_TRANSCRIPT -u LANG -u LANGUAGE TERM=" + Quote(term) + " "
                        "LC_ALL=C.UTF-8 HOME=" + Quote(home) + " XDG_CONFIG_HOME= TEMP=" +
                        Quote(dir / "temp") + " ASAN_OPTIONS=" + Quote(asan) + (hangupIgnored ? " KORVEX_TEST_NOHUP=1" : "") + " sh " + Quote(dir / "wrapper.sh") +
                        " " + Quote(runDir_) + " " + Quote(package);
  support::ProcessResult r = Tmux({"respawn-pane", "-k", "-t", SESSION, command});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::string TmuxTest::Output() {
  return support::FileExists(runDir_ + "/output") ? support::ReadFile(runDir_ + "/output") : "";
}

std::string TmuxTest::Screen() { return Tmux({"capture-pane", "-p", "-t", SESSION}).out; }

::testing::AssertionResult TmuxTest::WaitUntil(const std::function<bool(const std::string&)>& shows,
                                               const std::string& what) {
  auto deadline = std::chrono::steady_clock::now() + DEADLINE;
  for (;;) {
    screen = Screen();
    if (shows(screen)) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() > deadline) {
      return ::testing::AssertionFailure() << "the screen never showed " << what << ":\n" << screen;
    }
    std::this_thread::sleep_for(POLL);
  }
}

::testing::AssertionResult TmuxTest::WaitFor(const std::string& text) {
  return WaitUntil([&](const std::string& s) { return s.find(text) != std::string::npos; }, "\"" + text + "\"");
}

::testing::AssertionResult TmuxTest::WaitForAll(const std::vector<std::string>& texts) {
  std::string what;
  for (const std::string& text : texts) what += (what.empty() ? "\"" : ", \"") + text + "\"";
  return WaitUntil(
      [&](const std::string& s) {
        for (const std::string& text : texts) {
          if (s.find(text) == std::string::npos) return false;
        }
        return true;
      },
      what);
}

::testing::AssertionResult TmuxTest::WaitForNo(const std::string& text) {
  return WaitUntil([&](const std::string& s) { return s.find(text) == std::string::npos; }, "no \"" + text + "\"");
}

void TmuxTest::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", SESSION};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxTest::Type(const std::string& text) { Tmux({"send-keys", "-t", SESSION, "-l", text}); }

void TmuxTest::Click(int col, int row) {
  // The SGR mouse report the package asks the terminal for, counted from 1.
  std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
  Type("\033[<0;" + at + "M");
  Type("\033[<0;" + at + "m");
}

void TmuxTest::Resize(int width, int height) {
  Tmux({"resize-window", "-t", SESSION, "-x", std::to_string(width), "-y", std::to_string(height)});
}

int TmuxTest::WaitForExit() {
  auto deadline = std::chrono::steady_clock::now() + DEADLINE;
  while (std::chrono::steady_clock::now() < deadline) {
    if (support::FileExists(runDir_ + "/code")) return std::atoi(support::ReadFile(runDir_ + "/code").c_str());
    std::this_thread::sleep_for(POLL);
  }
  return -1;
}

bool TmuxTest::WaitForPackageGone(int pid) {
  auto deadline = std::chrono::steady_clock::now() + DEADLINE;
  while (std::chrono::steady_clock::now() < deadline) {
    if (kill(pid, 0) != 0) return true;
    std::this_thread::sleep_for(POLL);
  }
  return false;
}

int TmuxTest::PackagePid() {
  auto deadline = std::chrono::steady_clock::now() + DEADLINE;
  while (std::chrono::steady_clock::now() < deadline) {
    if (support::FileExists(runDir_ + "/pid")) {
      int pid = std::atoi(support::ReadFile(runDir_ + "/pid").c_str());
      if (pid > 0) return pid;
    }
    std::this_thread::sleep_for(POLL);
  }
  return -1;
}

bool TmuxTest::LineSettingsKept() {
  return support::FileExists(runDir_ + "/stty.after") &&
         support::ReadFile(runDir_ + "/stty.before") == support::ReadFile(runDir_ + "/stty.after");
}

std::string TmuxTest::Modes() {
  std::string modes = Tmux({"display-message", "-p", "-t", SESSION,
                            "alternate=#{alternate_on} mouse=#{mouse_any_flag}#{mouse_button_flag}"
                            "#{mouse_standard_flag} cursor=#{cursor_flag} keypad=#{keypad_flag} "
                            "cursorkeys=#{keypad_cursor_flag}"})
                          .out;
  while (!modes.empty() && modes.back() == '\n') modes.pop_back();
  return modes;
}

std::pair<int, int> TmuxTest::Find(const std::string& screen, const std::string& text) {
  std::istringstream lines(screen);
  int row = 0;
  for (std::string line; std::getline(lines, line); row++) {
    size_t at = line.find(text);
    if (at != std::string::npos) return {row, static_cast<int>(Utf8Length(line.substr(0, at)))};
  }
  return {-1, -1};
}

int TmuxTest::Count(const std::string& screen, const std::string& text) {
  int n = 0;
  for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + text.size())) n++;
  return n;
}
