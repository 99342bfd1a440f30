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
    if (box.type != (style & MB_TYPEMASK)) continue;
    for (int place = 0; place < 3; place++) {
      if (box.buttons[place] == answer) return place;
    }
  }
  return -1;
}

constexpr bool EveryAnswerIsAButton() {
  for (const Prompt& p : PROMPTS) {
    if (ButtonPlace(p.style, p.unattendedAnswer) < 0) return false;
  }
  return true;
}
static_assert(EveryAnswerIsAButton(), "each prompt's unattended answer is one of its buttons");

// The longest note said after a question, with room to spare.
constexpr int NOTE_SIZE = 64;

}  // namespace

BOOL DecideRunPolicy(int count, char* const* words) {
  RunPolicy policy = {};
  for (int i = 0; i < count; i++) {
    if (std::strcmp(words[i], "--target") == 0 && i + 1 < count && !policy.unattended) {
      policy.folder = words[++i];
      // A folder longer than the field takes would be cut into another.
      if (!*policy.folder || std::strlen(policy.folder) > static_cast<size_t>(MAX_PATH_LENGTH)) return FALSE;
      policy.unattended = 1;
    } else if (std::strcmp(words[i], "--overwrite") == 0) {
      policy.overwrite = 1;
    } else {
      return FALSE;
    }
  }
  if (policy.overwrite && !policy.unattended) return FALSE;
  state.policy = policy;
  return TRUE;
}

int Ask(PromptOf prompt, const char* text) {
  const Prompt& p = *prompt;
  if (!state.policy.unattended) return MessageBox(state.dialogWindow, text, TITLE, p.style);
  char said[FORMAT_BUFFER_SIZE + NOTE_SIZE];
  wnsprintf(said, sizeof said, "%s%s", text, p.unattendedNote);
  const UINT place = static_cast<UINT>(ButtonPlace(p.style, p.unattendedAnswer));
  const UINT style = (p.style & ~static_cast<UINT>(MB_DEFMASK)) | place * MB_DEFBUTTON2;
  return MessageBox(state.dialogWindow, said, TITLE, style);
}

int ExitStatus() {
  if (state.failed) return EXIT_FAILED;
  if (state.stopped) return EXIT_STOPPED;
  if (state.skippedCount != 0) return EXIT_SKIPPED;
  return EXIT_DONE;
}
