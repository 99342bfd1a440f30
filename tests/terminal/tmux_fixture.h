// The package as a user runs it in a terminal: started in a tmux pane of its
// own, driven with tmux's keys, its screen read back with capture-pane.
//
// Each test gets its own tmux server (its own socket). The package runs
// under a small wrapper that prints a line before it, records the package's
// exit code and the terminal's modes (stty) before and after it, and stays
// so the pane can be read once the package has gone.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/support.h"

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Packs the input folder (three files) or another one with korvex-pack's
  // options; the package is called "package".
  std::string Pack(const std::vector<std::string>& options, const std::string& folder = "");
  // Runs the package in the pane, on a terminal of this size; with
  // hangupIgnored, as nohup would start it.
  void Start(const std::string& package, int width = 100, int height = 30, bool hangupIgnored = false);
  // Ends tmux, and with it the package's terminal.
  void CloseTerminal();

  // The pane as it shows now.
  std::string Screen();
  // Polls the pane until it shows what is asked; `screen` keeps the last
  // capture.
  ::testing::AssertionResult WaitUntil(const std::function<bool(const std::string&)>& shows,
                                       const std::string& what);
  ::testing::AssertionResult WaitFor(const std::string& text);
  // All of them at once: a screen drawn only in part shows some.
  ::testing::AssertionResult WaitForAll(const std::vector<std::string>& texts);
  ::testing::AssertionResult WaitForNo(const std::string& text);
  // Keys by tmux's names ("Enter", "Escape", "BTab", "C-c", "x" ...).
  void Keys(const std::vector<std::string>& keys);
  // Characters as typed, escape sequences included.
  void Type(const std::string& text);
  // A left click (press and release) on a cell, counted from 0.
  void Click(int col, int row);
  void Resize(int width, int height);

  // Everything the package has written to the terminal since Start, as
  // sent (escape sequences and all).
  std::string Output();
  // The package's exit code once it has ended (128 + N after signal N), or
  // -1 when it has not ended in time.
  int WaitForExit();
  // The process ID of the running package.
  int PackagePid();
  // Whether the process has ended within the deadline.
  bool WaitForPackageGone(int pid);
  // Whether the terminal's line settings are the same after the package
  // as before it.
  bool LineSettingsKept();
  // The pane's modes: alternate screen, mouse reporting, cursor shown,
  // keypad modes, as "alternate=0 mouse=000 cursor=1 keypad=0 cursorkeys=0"
  // (mouse: any-event, button-event and standard reporting).
  std::string Modes();

  // Where a text is on the screen: its row, and its column in characters
  // (cells), or {-1, -1}.
  static std::pair<int, int> Find(const std::string& screen, const std::string& text);
  // How often the text is on the screen.
  static int Count(const std::string& screen, const std::string& text);

  support::TempDir dir;
  std::string input;  // the default input folder
  std::string out;  // a fresh unzip folder
  std::string home;  // HOME of the package (made in SetUp)
  std::string term = "xterm-256color";  // TERM of the package
  std::string screen;  // the last capture of WaitFor and WaitForNo

 private:
  support::ProcessResult Tmux(const std::vector<std::string>& arguments);
  std::string socket_;
  std::string runDir_;  // what the wrapper records
  bool started_ = false;
};
