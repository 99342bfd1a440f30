// Who answers the extractor's questions, and with what when nobody does.
//
// A package runs with a user at the dialog, or unattended: started to unzip
// into a folder given beforehand, with nobody at the screen (the POSIX
// host's KORVEX_FOLDER, which the host hands the program as the words
// "--target" FOLDER; the options of a command line would arrive the same
// way). Unattended, the dialog takes the folder as if typed, presses Unzip
// itself and closes when the run is over, the intro text is not shown, and
// every question gets the answer that loses nothing.
//
// Every question the extractor asks is in PROMPTS below, keyed on its
// message, with its buttons and its answer when nobody is there: Ask takes
// a prompt only by a message of the table, so a question without its
// answer does not compile. The other boxes (fatal errors, the count of
// files, a command that could not start) have only OK and need no answer of
// ours; the host shows them to whoever is there.
#pragma once

#include <cstdint>

#include "base/format.h"
#include "base/message_numbers.h"
#include "platform/winapi.h"

// ---------------------------------------------------------------------------
// The run's policy
// ---------------------------------------------------------------------------

struct RunPolicy {
  // Nobody is at the screen: the dialog unzips into `folder` and closes.
  uint16_t unattended;
  // "Overwrite Files Without Prompting" is ticked for the run, whatever the
  // package says; unattended, an existing file is otherwise kept.
  uint16_t overwrite;
  // The unzip folder of an unattended run, typed into the dialog as it
  // stands (ANSI): a word the host keeps for the task's life.
  LPCSTR folder;
};

// Takes the words the task was started with (TASKINFO::arguments) into
// state.policy:
//   --target FOLDER   unzip into FOLDER, unattended
//   --overwrite       (with --target) replace existing files without asking
// FALSE, and the policy left as it was, for words it does not take.
BOOL DecideRunPolicy(int count, char* const* words);

// ---------------------------------------------------------------------------
// The questions
// ---------------------------------------------------------------------------

struct Prompt {
  int message;  // its text, with the entry's name for its %s
  UINT style;  // its buttons, icon and default button, with a user there
  int unattendedAnswer;  // the answer that loses nothing
  const char* unattendedNote;  // said after the question when nobody is there
};

inline constexpr Prompt PROMPTS[] = {
    // An existing file is kept. (With --overwrite nobody is asked.)
    {MSG_OVERWRITE, MB_YESNOCANCEL, IDNO, " No: kept (KORVEX_OVERWRITE=1 replaces files)"},
    // A program in use at the target: its entry is skipped.
    {MSG_IN_USE, MB_OKCANCEL, IDOK, ""},
    // A name that would land outside the folder, or that the host cannot
    // store safely: skipped.
    {MSG_UNSAFE_NAME, MB_OKCANCEL, IDOK, ""},
    // A name or a target path too long for the buffers: skipped.
    {MSG_NAME_TOO_LONG, MB_OKCANCEL, IDOK, ""},
    // A symbolic link on a host that makes none: skipped.
    {MSG_LINK_SKIPPED, MB_OKCANCEL, IDOK, ""},
    // A key or a click during a run: the run goes on. (Unattended, nothing
    // gives input, so nothing asks.)
    {MSG_ABORT_QUESTION, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO, ""},
};

// A prompt of the table, named by its message where the message is a
// constant; any other message is refused when the program is compiled.
class PromptOf {
 public:
  consteval PromptOf(int message) : index_(IndexOf(message)) {}  // NOLINT: named by its message
  const Prompt& operator*() const { return PROMPTS[index_]; }

 private:
  static consteval unsigned IndexOf(int message) {
    for (unsigned i = 0; i < sizeof PROMPTS / sizeof PROMPTS[0]; i++) {
      if (PROMPTS[i].message == message) return i;
    }
    throw "not a prompt: give the message its unattended answer in PROMPTS";
  }
  unsigned index_;
};

// Asks the prompt's question, text being its message formatted, in a box
// titled TITLE and owned by the dialog once it exists. The answer: the
// user's, or unattended, the prompt's own (given to the host as the box's
// default button, which is what a host with nobody at the screen takes).
int Ask(PromptOf prompt, const char* text);

// ---------------------------------------------------------------------------
// The exit status
// ---------------------------------------------------------------------------

// The status the task ends with, README's table row by row, from what the
// state record says of the task so far:
//
//   0  the dialog ended after a run that unzipped every entry, or without a
//      run
//   1  a fatal error box, at start-up (a damaged package) or in a run (a
//      write error, a folder that cannot be made, a bad entry); also when
//      the after-unzip command could not be started or its folder not
//      entered (state.failed)
//   2  the user stopped the run: Yes to "Abort unzip operation?", or Cancel
//      in a prompt (state.stopped)
//   3  the run completed but skipped entries (state.skippedCount)
//
// TASK_FAILED_EXIT_CODE (255) is the platform's: a package that could not
// start. When the after-unzip command runs, the host ends the task with the
// command's own status instead (WinExecSuccessor).
constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_STOPPED = 2;
constexpr int EXIT_SKIPPED = 3;
int ExitStatus();
