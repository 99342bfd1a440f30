// The script front-end (what it reads: script.h).
//
// The transcript it writes, one event a line, texts quoted (transcript.h):
//   dialog "CAPTION"                 a dialog has been initialized, followed
//   control ID "TEXT" [checked] [hidden] [disabled]   by each of its controls
//   status "TEXT"                    the status line (ID_STATUS) changed
//   box OWNER 0xSTYLE "TITLE" "TEXT" -> ANSWER        OWNER: dialog or none
//   cursor wait | cursor arrow       the cursor changed
//   exec "COMMAND LINE" -> RESULT    a program was started
//   enddialog N
//   error "line N: WHY"              a line could not apply: the run ends
//   exit N                           always the last line
#include "platform/common/desktop/script.h"

#include <cerrno>
#include <cstring>
#include <set>

// The main dialog's controls (generated from its template): the changes of
// its status line, ID_STATUS, are events of their own.
#include "dialog_controls.h"
#include "platform/common/desktop/transcript.h"
#include "platform/common/host.h"
#include "platform/common/utf8.h"

namespace desktop {

namespace {

// When the script is used up a waiting dialog gets Escape; one that still
// waits after this many has no way out.
constexpr int ESCAPES_AFTER_END = 10;

// Changes only the ASCII letters A to Z, so any UTF-8 bytes above 0x7F pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Strips only spaces and tabs. For example, "  ab \t" gives "ab", and a text of blanks only gives
// "".
std::string Trim(const std::string& s) {
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  size_t end = s.find_last_not_of(" \t");
  return s.substr(start, end - start + 1);
}

// A decimal number without sign, at most max.
bool Number(const std::string& s, long max, long* value) {
  // At most ten digits are accepted. A sign, a blank or any other non-digit fails, and so does a
  // value above max: "65536" with max 0xFFFF is refused and value is left untouched.
  if (s.empty() || s.size() > 10) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  *value = v;
  return true;
}

// character is what the key types, or 0 for keys that type nothing, such as Delete or the arrows.
struct NamedKey {
  const char* name;
  UINT virtualKey;
  unsigned char character;
};

const NamedKey NAMED_KEYS[] = {
    {"enter", VK_RETURN, '\r'}, {"escape", VK_ESCAPE, 0x1B}, {"tab", VK_TAB, '\t'},
    {"space", VK_SPACE, ' '},   {"backspace", VK_BACK, 0x08}, {"delete", VK_DELETE, 0},
    {"home", VK_HOME, 0},       {"end", VK_END, 0},           {"left", VK_LEFT, 0},
    {"right", VK_RIGHT, 0},
};

// Named keys match without regard to case. Otherwise "alt+" followed by exactly one letter or
// digit sets alt with the lowercased character. Anything else must be exactly one UTF-8 character
// that is not a control: "é" is accepted, while "ab" fails because at stops before the end.
bool ParseKey(const std::string& name, ScriptLine* line) {
  std::string lower = Lower(name);
  for (const NamedKey& k : NAMED_KEYS) {
    if (lower == k.name) {
      line->virtualKey = k.virtualKey;
      line->character = k.character;
      return true;
    }
  }
  if (lower.size() == 5 && lower.compare(0, 4, "alt+") == 0) {
    char c = lower[4];
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      line->alt = true;
      line->character = static_cast<unsigned char>(c);
      line->virtualKey = VirtualKeyOfCharacter(line->character);
      return true;
    }
    return false;
  }
  size_t at = 0;
  uint32_t c = utf8::NextCharacter(name, at);
  if (at != name.size() || c == utf8::INVALID || c < 0x20 || c == 0x7F) return false;
  line->character = c;
  line->virtualKey = VirtualKeyOfCharacter(line->character);
  return true;
}

// The buttons an answer line may name. The name is compared case-insensitively with ButtonName of
// each.
const int ANSWERABLE[] = {IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE};

// Why the line is not an action, or "" when it is one.
std::string ParseLine(const std::string& raw, ScriptLine* line) {
  std::string text = raw;
  size_t start = text.find_first_not_of(" \t");
  // Callers pass only lines with a non-blank character, so start is never npos here.
  text = text.substr(start);
  size_t blank = text.find_first_of(" \t");
  std::string word = text.substr(0, blank);
  std::string rest = blank == std::string::npos ? "" : text.substr(blank + 1);
  std::string argument = Trim(rest);
  if (word == "type" || word == "click") {
    line->action = word == "type" ? ScriptAction::Type : ScriptAction::Click;
    // For type, only the first blank-separated word is the number. For click, the whole argument
    // must be the number, so "click 12 x" fails.
    std::string idText = word == "type" ? argument.substr(0, argument.find_first_of(" \t")) : argument;
    long id = 0;
    if (!Number(idText, 0xFFFF, &id)) return "expected a control number after '" + word + "', found '" + idText + "'";
    line->id = static_cast<int>(id);
    if (line->action == ScriptAction::Type) {
      // TEXT is the rest of the line after the number and one blank.
      size_t at = rest.find(idText) + idText.size();
      std::string typed = at < rest.size() ? rest.substr(at + 1) : "";
      if (!utf8::IsWellFormed(typed)) return "the text after 'type " + idText + "' is not UTF-8";
      line->text = typed;
    }
    return "";
  }
  if (word == "key") {
    line->action = ScriptAction::Key;
    if (argument.empty()) return "expected a key after 'key'";
    if (!ParseKey(argument, line)) return "unknown key '" + argument + "'";
    return "";
  }
  if (word == "shift") {
    if (argument == "down") {
      line->action = ScriptAction::ShiftDown;
    } else if (argument == "up") {
      line->action = ScriptAction::ShiftUp;
    } else {
      return "expected 'shift down' or 'shift up'";
    }
    return "";
  }
  if (word == "answer") {
    line->action = ScriptAction::Answer;
    for (int id : ANSWERABLE) {
      // ButtonName is applied to each answerable ID, so the accepted spellings are whatever names
      // it gives them.
      if (Lower(argument) == Lower(ButtonName(id))) {
        line->button = id;
        return "";
      }
    }
    return "unknown button '" + argument + "' (OK, Cancel, Yes or No)";
  }
  if (word == "polls") {
    line->action = ScriptAction::Polls;
    // A later polls line does not add to an earlier count: ApplyStateLines overwrites
    // pendingPolls_.
    if (!Number(argument, 1000000000, &line->count)) return "expected a count after 'polls', found '" + argument + "'";
    return "";
  }
  return "unknown action '" + word + "'";
}

// Only these actions are posted as input. Shift and polls lines are consumed as state, and answer
// lines wait for a message box.
bool IsInput(const ScriptLine& line) {
  return line.action == ScriptAction::Type || line.action == ScriptAction::Click || line.action == ScriptAction::Key;
}

class ScriptFrontEnd : public FrontEnd {
 public:
  // transcript receives every event; lines is the parsed script; lineCount is the number of lines
  // in the file, and lineCount + 1 is the line reported once the script is used up.
  Transcript transcript;
  std::vector<ScriptLine> lines;
  int lineCount = 0;

  void WaitForInput() override {
    // State lines come before anything is posted, so a shift down placed before a key line is in
    // effect when that key arrives.
    ApplyStateLines();
    // Drains that were to pass first are over: the program waits now.
    pendingPolls_ = 0;
    // Once the script is used up, each wait posts Escape. The eleventh wait ends the run, because
    // Fail never returns.
    if (next_ >= lines.size()) {
      if (++escapesAfterEnd_ > ESCAPES_AFTER_END) Fail(lineCount + 1, "the script is used up and Escape does not end the dialog");
      HWND target = KeyTarget();
      if (target == nullptr) Fail(lineCount + 1, "the script is used up and no dialog is shown");
      PostKeyPress(target, VK_ESCAPE, 0x1B, false);
      return;
    }
    const ScriptLine& line = lines[next_];
    // A modal wait is not a message box, so an answer line reaching this point cannot apply.
    if (line.action == ScriptAction::Answer) Fail(line.number, "'answer' but no message box is shown");
    next_++;
    Deliver(line);
  }

  void QueueFoundEmpty() override {
    ApplyStateLines();
    // Each drain that finds the queue empty uses one of the counted polls before any input line
    // may be delivered.
    if (pendingPolls_ > 0) {
      pendingPolls_--;
      return;
    }
    // Answer lines are left in place here until ShowMessageBox takes them.
    if (next_ < lines.size() && IsInput(lines[next_])) Deliver(lines[next_++]);
  }

  int ShowMessageBox(const MessageBoxRequest& box) override {
    // With no answer line next, the box gets its default button. An answer line must name one of
    // the box's own buttons, or the run fails.
    int answer = box.defaultButton;
    if (next_ < lines.size() && lines[next_].action == ScriptAction::Answer) {
      const ScriptLine& line = lines[next_];
      bool fits = false;
      for (int b : box.buttons) fits = fits || b == line.button;
      if (!fits) {
        Fail(line.number, std::string("the box ") + Quote(host::ShownText(box.text)) + " has no " +
                              ButtonName(line.button) + " button");
      }
      answer = line.button;
      next_++;
    }
    char style[16];
    // For example, style 0x24 prints as "0x24", giving a line such as box dialog 0x24 "Title"
    // "Text" -> Yes.
    std::snprintf(style, sizeof style, "0x%x", box.style);
    WindowView owner;
    transcript.Line(std::string("box ") + (ViewWindow(box.owner, &owner) ? "dialog" : "none") + " " + style + " " +
                    Quote(host::ShownText(box.title)) + " " + Quote(host::ShownText(box.text)) + " -> " + ButtonName(answer));
    return answer;
  }

  void DialogShown(HWND dialog) override {
    WindowView d;
    if (!ViewWindow(dialog, &d)) return;
    // Only dialogs recorded here have their status line reported by TextChanged.
    shown_.insert(dialog);
    transcript.Line("dialog " + Quote(host::ShownText(d.text)));
    for (HWND h : DialogControls(dialog)) {
      WindowView c;
      if (!ViewWindow(h, &c)) continue;
      // The ID is cast to WORD, so an ID of -1 is written as 65535.
      std::string line = "control " + std::to_string(static_cast<WORD>(c.id)) + " " + Quote(host::ShownText(c.text));
      if (c.checkBox && c.checked) line += " checked";
      if (c.hidden) line += " hidden";
      if (c.disabled) line += " disabled";
      transcript.Line(line);
    }
  }

  void DialogEnded(HWND, int result) override { transcript.Line("enddialog " + std::to_string(result)); }

  void TextChanged(HWND window, const std::string& previous) override {
    WindowView w;
    if (!ViewWindow(window, &w) || w.isDialog || w.id != ID_STATUS) return;
    // The text is reported only for a dialog already shown and only when it differs from the
    // previous one, so rewriting the same text writes nothing.
    if (shown_.count(w.parent) == 0 || w.text == previous) return;
    transcript.Line("status " + Quote(host::ShownText(w.text)));
  }

  void CursorChanged(HCURSOR cursor) override {
    if (cursor == WaitCursor()) {
      transcript.Line("cursor wait");
    } else if (cursor == ArrowCursor()) {
      transcript.Line("cursor arrow");
    } else {
      // Any cursor other than the wait or arrow cursor, including null, is written as none.
      transcript.Line("cursor none");
    }
  }

  void ProgramStarted(const char* commandLine, UINT result) override {
    transcript.Line("exec " + Quote(commandLine != nullptr ? commandLine : "") + " -> " + std::to_string(result));
  }

  void FailureReason(const std::string& why) override { transcript.Line("reason " + Quote(why)); }

  void Exit(int code) override { transcript.Line("exit " + std::to_string(code)); }

  // Writes the error line and then ends the process with TASK_FAILED_EXIT_CODE. Because it never
  // returns, callers need no return after it.
  [[noreturn]] void Fail(int lineNumber, const std::string& why) {
    transcript.Line("error " + Quote("line " + std::to_string(lineNumber) + ": " + why));
    DosExit(TASK_FAILED_EXIT_CODE);
  }

 private:
  // next_ is the index of the first script line not yet used. escapesAfterEnd_ counts the Escapes
  // posted after the end of the script.
  size_t next_ = 0;
  long pendingPolls_ = 0;
  int escapesAfterEnd_ = 0;
  std::set<HWND> shown_;


  // Lines that change state rather than give input apply as soon as the
  // program looks for input.
  void ApplyStateLines() {
    // Stops at the first input or answer line, leaving next_ on it.
    while (next_ < lines.size()) {
      const ScriptLine& line = lines[next_];
      if (line.action == ScriptAction::ShiftDown || line.action == ScriptAction::ShiftUp) {
        SetKeyState(VK_SHIFT, line.action == ScriptAction::ShiftDown);
      } else if (line.action == ScriptAction::Polls) {
        pendingPolls_ = line.count;
      } else {
        return;
      }
      next_++;
    }
  }

  HWND Control(const ScriptLine& line) {
    // Only the active dialog is searched. The control must exist in it and be visible, or the line
    // fails with its number.
    HWND dialog = ActiveDialog();
    if (dialog == nullptr) Fail(line.number, "no dialog is shown");
    HWND control = GetDlgItem(dialog, line.id);
    if (control == nullptr) Fail(line.number, "the dialog has no control " + std::to_string(line.id));
    if (!IsWindowVisible(control)) Fail(line.number, "control " + std::to_string(line.id) + " is hidden");
    return control;
  }

  void Deliver(const ScriptLine& line) {
    switch (line.action) {
      case ScriptAction::Click: {
        RECT r;
        GetWindowRect(Control(line), &r);
        // Clicks the centre of the control's screen rectangle: a rectangle from (10,20) to (30,28)
        // gives (20,24).
        PostClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        break;
      }
      case ScriptAction::Type: {
        HWND control = Control(line);
        WindowView c;
        ViewWindow(control, &c);
        if (!c.edit) Fail(line.number, "control " + std::to_string(line.id) + " is not an edit field");
        if (c.disabled) Fail(line.number, "control " + std::to_string(line.id) + " is disabled");
        // Typing past the field's limit would leave a text cut short there,
        // which names another folder or file.
        if (c.limit != 0 && line.text.size() > c.limit) {
          Fail(line.number, "the text is longer than the " + std::to_string(c.limit) + " bytes control " +
                                std::to_string(line.id) + " takes");
        }
        FocusForTyping(control);
        // FocusForTyping selects the whole text, so Delete clears it when the new text is empty.
        if (line.text.empty()) PostKeyPress(control, VK_DELETE, 0, false);
        for (size_t at = 0; at < line.text.size();) {
          uint32_t ch = utf8::NextCharacter(line.text, at);
          // The text was checked to be UTF-8 when it was parsed, so INVALID is not expected here.
          // The comparison with the limit above counts UTF-8 bytes.
          if (ch != utf8::INVALID) PostKeyPress(control, VirtualKeyOfCharacter(ch), ch, false);
        }
        break;
      }
      case ScriptAction::Key: {
        HWND target = KeyTarget();
        if (target == nullptr) Fail(line.number, "no window takes the key");
        PostKeyPress(target, line.virtualKey, line.character, line.alt);
        break;
      }
      // Shift, polls and answer lines are consumed before Deliver is reached, so they have nothing
      // to post.
      default:
        break;
    }
  }
};

}  // namespace

bool ParseScript(const std::string& content, std::vector<ScriptLine>* lines, std::string* error) {
  int number = 0;
  // Every line counts toward the line numbers, including blank lines, comment lines and a final
  // line with no \n.
  for (size_t start = 0; start < content.size();) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string raw = content.substr(start, end - start);
    start = end + 1;
    number++;
    // Handles CRLF files: the \r is dropped before trimming and parsing.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string trimmed = Trim(raw);
    // A comment is a line whose first non-blank character is #. A # later in a line is part of the
    // action.
    if (trimmed.empty() || trimmed[0] == '#') continue;
    ScriptLine line;
    line.number = number;
    std::string why = ParseLine(raw, &line);
    if (!why.empty()) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    lines->push_back(line);
  }
  return true;
}

std::unique_ptr<FrontEnd> StartScriptFrontEnd(const char* scriptPath, const char* transcriptPath, std::string& why,
                                              bool* failed) {
  *failed = false;
  std::string text;
  if (!host::ReadWholeFile(scriptPath, text)) {
    // EISDIR is checked so that a folder gets its own message; any other failure reports
    // strerror(errno).
    why = errno == EISDIR ? std::string("the script ") + scriptPath + " (KORVEX_SCRIPT) is a folder"
                          : std::string("cannot read the script ") + scriptPath + " (KORVEX_SCRIPT): " +
                                std::strerror(errno);
    return nullptr;
  }
  auto frontEnd = std::make_unique<ScriptFrontEnd>();
  if (!frontEnd->transcript.Open(transcriptPath, why)) return nullptr;
  // Further plain output of the host goes to the same file as the transcript.
  host::SetPlainOutput(host::PlainOutput::Transcript, frontEnd->transcript.File());
  std::string error;
  // A script that does not parse still returns a front-end, so the error line is written and
  // failed tells the caller to end the run.
  if (!ParseScript(text, &frontEnd->lines, &error)) {
    frontEnd->transcript.Line("error " + Quote(error));
    *failed = true;
  }
  // Counts \n characters, plus one for a last line with no \n: "a\nb" gives 2, and "a\n" gives 1.
  for (char c : text) frontEnd->lineCount += c == '\n';
  if (!text.empty() && text.back() != '\n') frontEnd->lineCount++;
  return frontEnd;
}

}  // namespace desktop
