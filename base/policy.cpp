// Who answers the extractor's questions (see policy.h), and the exit status.
#include "base/policy.h"

#include <cstring>

#include "base/abort.h"
#include "base/state.h"

namespace {

// The buttons of each box type, in the order the box shows them (and the
// default button bits count them).
struct BoxButtons {
  UINT type;
  int buttons[3];
};
// A button's index in its row is the place that the default-button bits count, so Ask can compute
// the bits as place times MB_DEFBUTTON2 (place 2 gives MB_DEFBUTTON3).
constexpr BoxButtons BOX_BUTTONS[] = {
    {MB_OK, {IDOK}},
    {MB_OKCANCEL, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, {IDYES, IDNO}},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
};

// Where `answer` stands among the buttons of a box of `style`; -1 when the
// box has no such button.
constexpr int ButtonPlace(UINT style, int answer) {
  for (const BoxButtons& box : BOX_BUTTONS) {
    // Only the type bits choose the row, so icon and default-button bits in style do not matter.
    if (box.type != (style & MB_TYPEMASK)) continue;
    for (int place = 0; place < 3; place++) {
      if (box.buttons[place] == answer) return place;
    }
  }
  // Also -1 for a box type the table lacks.
  return -1;
}

constexpr bool EveryAnswerIsAButton() {
  for (const Prompt& p : PROMPTS) {
    if (ButtonPlace(p.style, p.unattendedAnswer) < 0) return false;
  }
  return true;
}
// Checked at compile time, so in Ask ButtonPlace never returns -1 and the cast to UINT cannot
// wrap.
static_assert(EveryAnswerIsAButton(), "each prompt's unattended answer is one of its buttons");

// The longest note said after a question, with room to spare.
constexpr int NOTE_SIZE = 64;

}  // namespace

// ---- The words

const char USAGE_TEXT[] =
    "Usage: %s [OPTION]...\n"
    "Unzips the files this package holds. With no option it shows its dialog.\n"
    "\n"
    "  --target DIR  unzip into DIR (made if missing) without a dialog\n"
    "  --overwrite   replace existing files without asking\n"
    "  --no-run      do not run the command the package runs after unzipping\n"
    "  --quiet       with --target or --check: write only errors\n"
    "  --list        list the entries, one a line: SIZE YYYY-MM-DD HH:MM NAME\n"
    "  --check       decode every entry and check its CRC-32; nothing is written\n"
    "  --help        show this text\n"
    "\n"
    "Exit status: 0 done; 1 failed (a damaged entry, a write error); 2 stopped;\n"
    "3 entries skipped; 255 a bad option, or no way to run.\n";

const char USAGE_HINT[] = " (--help lists the options)";

namespace {

// The action options, each taking the run alone.
struct ActionWord {
  const char* word;
  uint16_t action;
};
// TakeWords matches --target by its own branches and skips it in the lookup loop; it is listed so
// that ActionWordOf can name ACTION_UNZIP in a conflict message.
constexpr ActionWord ACTION_WORDS[] = {
    {"--list", ACTION_LIST},
    {"--check", ACTION_CHECK},
    {"--help", ACTION_HELP},
    {"--target", ACTION_UNZIP},
};

const char* ActionWordOf(uint16_t action) {
  for (const ActionWord& a : ACTION_WORDS) {
    if (a.action == action) return a.word;
  }
  // Empty for ACTION_DIALOG or any action the table lacks.
  return "";
}

// One list of words into policy; FALSE with why.
bool TakeWords(int count, char* const* words, RunPolicy& policy, char* why, int whySize) {
  bool ended = false;
  for (int i = 0; i < count; i++) {
    const char* word = words[i];
    // After the first --, every later word is refused, even another --, because the words take no
    // plain arguments.
    if (!ended && std::strcmp(word, "--") == 0) {
      ended = true;
      continue;
    }
    // An empty word is refused here too, since its first byte is not '-'.
    if (ended || word[0] != '-') {
      wnsprintf(why, whySize, "unexpected argument \"%s\"", word);
      return false;
    }
    uint16_t action = ACTION_DIALOG;
    const char* folder = nullptr;
    if (std::strcmp(word, "--target") == 0) {
      if (i + 1 >= count) {
        wnsprintf(why, whySize, "--target needs a folder");
        return false;
      }
      action = ACTION_UNZIP;
      folder = words[++i];
    } else if (std::strncmp(word, "--target=", 9) == 0) {
      action = ACTION_UNZIP;
      folder = word + 9;
    } else if (std::strcmp(word, "--overwrite") == 0) {
      policy.overwrite = 1;
    } else if (std::strcmp(word, "--no-run") == 0) {
      policy.noRun = 1;
    } else if (std::strcmp(word, "--quiet") == 0) {
      policy.quiet = 1;
    } else {
      // Only an exact word sets the action, so a prefix such as --lis stays ACTION_DIALOG and is
      // refused as unknown.
      for (const ActionWord& a : ACTION_WORDS) {
        if (a.action != ACTION_UNZIP && std::strcmp(word, a.word) == 0) action = a.action;
      }
      if (action == ACTION_DIALOG) {
        wnsprintf(why, whySize, "unknown option \"%s\"", word);
        return false;
      }
    }
    // Modifiers stop here; they may repeat and may come in any order.
    if (action == ACTION_DIALOG) continue;
    // A second action is refused even when it is the same one: --list --list gives "--list and
    // --list cannot go together".
    if (policy.action != ACTION_DIALOG) {
      wnsprintf(why, whySize, "%s and %s cannot go together", ActionWordOf(policy.action), ActionWordOf(action));
      return false;
    }
    if (folder != nullptr) {
      if (!*folder) {
        wnsprintf(why, whySize, "--target needs a folder");
        return false;
      }
      // A folder longer than the field takes would be cut into another.
      if (std::strlen(folder) > static_cast<size_t>(MAX_PATH_LENGTH)) {
        // A folder of exactly MAX_PATH_LENGTH bytes passes; one byte more is refused.
        wnsprintf(why, whySize, "the --target folder is longer than the %d bytes a folder may have", MAX_PATH_LENGTH);
        return false;
      }
      policy.folder = folder;
    }
    policy.action = action;
  }
  return true;
}

// What the options given with the action may be.
bool Compatible(const RunPolicy& policy, char* why, int whySize) {
  const char* action = policy.action == ACTION_DIALOG ? "the dialog" : ActionWordOf(policy.action);
  // Only the dialog and --target write files, so only they take --overwrite and --no-run; --quiet
  // goes only with --target or --check.
  const bool unzips = policy.action == ACTION_DIALOG || policy.action == ACTION_UNZIP;
  const bool mayBeQuiet = policy.action == ACTION_UNZIP || policy.action == ACTION_CHECK;
  // Only the first refused option is named, in this order: --list --overwrite --quiet gives
  // "--overwrite does not go with --list".
  const char* refused = policy.overwrite && !unzips   ? "--overwrite"
                        : policy.noRun && !unzips     ? "--no-run"
                        : policy.quiet && !mayBeQuiet ? "--quiet"
                                                      : nullptr;
  if (refused == nullptr) return true;
  wnsprintf(why, whySize, "%s does not go with %s", refused, action);
  return false;
}

}  // namespace

BOOL DecideRunPolicy(const TASKINFO& task, char* why, int whySize) {
  RunPolicy command = {};
  RunPolicy host = {};
  // The command words are checked first, so a refusal among them is the one reported.
  if (!TakeWords(task.commandWordCount, task.commandWords, command, why, whySize)) return FALSE;
  // The host's words are its own spelling of options; a refusal of them is
  // a fault of the host, said as one all the same.
  if (!TakeWords(task.argumentCount, task.arguments, host, why, whySize)) return FALSE;
  RunPolicy policy = command;
  policy.overwriteSpelling = "--overwrite";
  // When the command line names an action, the host's words are still checked but are otherwise
  // ignored, modifiers included.
  if (command.action == ACTION_DIALOG && host.action != ACTION_DIALOG) {
    // The command line's options apply to the host's run.
    policy.action = host.action;
    policy.folder = host.folder;
    if (host.overwrite) policy.overwrite = 1;
    if (host.noRun) policy.noRun = 1;
    if (host.quiet) policy.quiet = 1;
    // With the host's action, the overwrite note names the host's spelling, even when --overwrite
    // came from the command line.
    policy.overwriteSpelling = "KORVEX_OVERWRITE=1";
  }
  if (!Compatible(policy, why, whySize)) return FALSE;
  // Any action but the dialog runs unattended, which changes how Ask words and answers its
  // prompts.
  policy.unattended = policy.action != ACTION_DIALOG ? 1 : 0;
  // Written only after every check passes; when FALSE is returned, state.policy keeps its earlier
  // value and why holds the reason.
  state.policy = policy;
  return TRUE;
}

// Takes the words as command words only, with no host words, and discards the reason for a
// refusal.
BOOL DecideRunPolicy(int count, char* const* words) {
  TASKINFO task = {};
  task.commandWordCount = count;
  task.commandWords = const_cast<LPSTR*>(words);
  char why[FORMAT_BUFFER_SIZE];
  return DecideRunPolicy(task, why, sizeof why);
}

UINT DesktopOfRun() {
  switch (state.policy.action) {
    case ACTION_DIALOG:
      return DESKTOP_USER;
    case ACTION_UNZIP:
      // Only --target without --quiet asks for progress; --list, --check and --help get no dialog.
      return DESKTOP_NOBODY | (state.policy.quiet ? 0 : DESKTOP_PROGRESS);
    default:
      return DESKTOP_NOBODY | DESKTOP_NO_DIALOG;
  }
}

int Ask(PromptOf prompt, const char* text) {
  const Prompt& p = *prompt;
  // Attended: the user answers the prompt's own box, unchanged.
  if (!state.policy.unattended) return MessageBox(state.dialogWindow, text, TITLE, p.style);
  // Quiet and not an error: no box at all, only the unattended answer.
  if (state.policy.quiet && !p.error) return p.unattendedAnswer;
  char note[NOTE_SIZE];
  // Falls back to --overwrite when no policy has set a spelling, as in a zeroed state.
  const char* spelling = state.policy.overwriteSpelling ? state.policy.overwriteSpelling : "--overwrite";
  wnsprintf(note, sizeof note, p.unattendedNote, spelling);
  char said[FORMAT_BUFFER_SIZE + NOTE_SIZE];
  wnsprintf(said, sizeof said, "%s%s", text, note);
  const UINT place = static_cast<UINT>(ButtonPlace(p.style, p.unattendedAnswer));
  // The unattended answer becomes the default button: IDNO in MB_YESNO is place 1, which gives
  // MB_DEFBUTTON2.
  const UINT style = (p.style & ~static_cast<UINT>(MB_DEFMASK)) | place * MB_DEFBUTTON2;
  return MessageBox(state.dialogWindow, said, TITLE, style);
}

void Inform(const char* text) {
  // Under --quiet the box is dropped, not only shortened.
  if (!state.policy.quiet) MessageBox(state.dialogWindow, text, TITLE, MB_OK);
}

// A failure outranks a stop, and a stop outranks skipped entries: a run that skipped 3 entries and
// then met a fatal error ends EXIT_FAILED.
int ExitStatus() {
  if (state.failed) return EXIT_FAILED;
  if (state.stopped) return EXIT_STOPPED;
  if (state.skippedCount != 0) return EXIT_SKIPPED;
  return EXIT_DONE;
}
