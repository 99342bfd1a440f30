// Who answers the extractor's questions, and with what when nobody does;
// what the package's command line asks for.
//
// A package runs with a user at the dialog, or unattended: started to unzip
// into a folder given beforehand (--target, or the POSIX host's
// KORVEX_FOLDER, which the host hands the program as the same words), to
// list or check its entries, or to show its usage, with nobody at the
// screen. Unattended, the dialog takes the folder as if typed, presses Unzip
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

// What the run does.
enum RunAction : uint16_t {
  ACTION_DIALOG = 0,  // the dialog, with a user at it
  ACTION_UNZIP,  // --target: unzip into `folder`, nobody at the screen
  ACTION_LIST,  // --list: a line for each entry, nothing written
  ACTION_CHECK,  // --check: every entry decoded and its CRC compared, nothing written
  ACTION_HELP,  // --help: the usage text
};

struct RunPolicy {
  uint16_t action;
  // Nobody is at the screen: every action but the dialog.
  uint16_t unattended;
  // "Overwrite Files Without Prompting" is ticked for the run, whatever the
  // package says; unattended, an existing file is otherwise kept.
  uint16_t overwrite;
  // The after-unzip command is not run (its box starts unticked).
  uint16_t noRun;
  // Only errors are written: fatal errors and skipped entries.
  uint16_t quiet;
  // The unzip folder of an unattended run, typed into the dialog as it
  // stands (ANSI): a word the host keeps for the task's life.
  LPCSTR folder;
  // How the user replaces files next time, said when one is kept:
  // "--overwrite", or the host's spelling of it (KORVEX_OVERWRITE=1).
  LPCSTR overwriteSpelling;
};

// Takes the task's words (TASKINFO: the command line's, then the host's
// own) into state.policy:
//   --target DIR, --target=DIR   unzip into DIR, unattended
//   --list, --check, --help       the other actions, each alone
//   --overwrite                  replace existing files without asking (the
//                                dialog's box ticked, or with --target)
//   --no-run                     do not run the after-unzip command
//   --quiet                      with --target or --check: errors only
//   --                           the end of the options
// The command line's action comes before the host's words; without one,
// its --overwrite, --no-run and --quiet apply to the host's. FALSE, the
// policy left as it was and why (one line) in `why`, for words it does not
// take: an unknown option, a word that is no option, options that cannot go
// together, a folder longer than the folder field.
BOOL DecideRunPolicy(const TASKINFO& task, char* why, int whySize);
// The words alone, as the command line's (tests).
BOOL DecideRunPolicy(int count, char* const* words);

// The desktop the run needs (StartDesktop).
UINT DesktopOfRun();

// The usage text of --help; %s is the package's file name.
extern const char USAGE_TEXT[];
// Said after a refusal of the command line.
extern const char USAGE_HINT[];

// ---------------------------------------------------------------------------
// The questions
// ---------------------------------------------------------------------------

struct Prompt {
  int message;  // its text, with the entry's name for its %s
  UINT style;  // its buttons, icon and default button, with a user there
  int unattendedAnswer;  // the answer that loses nothing
  // Said after the question when nobody is there; %s is the policy's
  // overwriteSpelling.
  const char* unattendedNote;
  // Shown with --quiet: the prompt tells of an error (an entry skipped).
  bool error;
};

inline constexpr Prompt PROMPTS[] = {
    // An existing file is kept. (With --overwrite nobody is asked.)
    {MSG_OVERWRITE, MB_YESNOCANCEL, IDNO, " No: kept (%s replaces files)", false},
    // A program in use at the target: its entry is skipped.
    {MSG_IN_USE, MB_OKCANCEL, IDOK, "", true},
    // A name that would land outside the folder, or that the host cannot
    // store safely: skipped.
    {MSG_UNSAFE_NAME, MB_OKCANCEL, IDOK, "", true},
    // A name or a target path too long for the buffers: skipped.
    {MSG_NAME_TOO_LONG, MB_OKCANCEL, IDOK, "", true},
    // A symbolic link on a host that makes none: skipped.
    {MSG_LINK_SKIPPED, MB_OKCANCEL, IDOK, "", true},
    // A key or a click during a run: the run goes on. (Unattended, nothing
    // gives input, so nothing asks.)
    {MSG_ABORT_QUESTION, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO, "", false},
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
// default button, which is what a host with nobody at the screen takes;
// with --quiet a prompt that tells of no error is not shown at all).
int Ask(PromptOf prompt, const char* text);
// Shows a box that only informs (the count of files unzipped), with OK;
// not with --quiet.
void Inform(const char* text);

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
