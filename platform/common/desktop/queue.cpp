// The message queue of the task: posted messages in order, then WM_PAINT for
// windows that need painting, produced when nothing else is waiting (so a
// window invalidated ten times is painted once).
//
// When the queue is empty, GetMessage asks the front-end for the user's next
// input and waits for it; PeekMessage only lets the front-end post what has
// already arrived. The message drain of an unzip run relies on the
// difference: it peeks until the queue is empty and never waits.
#include <deque>

#include "platform/common/desktop/desktop.h"
#include "platform/common/desktop/front_end.h"

namespace desktop {

namespace {

// A queued message, and what a key press types: the keyboard's business
// rather than the message's, as on the platform, whose TranslateMessage asks
// the keyboard.
struct Queued {
  MSG msg;
  UINT character;
};
struct QueueState {
  // Made at its first use, never at start-up: a deque allocates as it is
  // made, and the program's start must not need memory it cannot report
  // lacking. Never destroyed: messages may still be posted at exit.
  std::deque<Queued>* messages = nullptr;
  // The key press taken from the queue last (its time, which is unique to
  // each posted message) and the character it types, for TranslateMessage.
  DWORD typedAt = 0;
  UINT typedCharacter = 0;
  DWORD ticks = 0;
  // PaintGeneration() when a look at every window last found none to paint.
  unsigned long nothingSince = ~0ul;
};
QueueState queue;

std::deque<Queued>& Queue() {
  if (queue.messages == nullptr) queue.messages = new std::deque<Queued>();
  return *queue.messages;
}

bool InFilter(HWND hwnd, UINT message, HWND window, UINT first, UINT last) {
  if (window != nullptr && hwnd != window && GetParent(hwnd) != window) return false;
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

// The next message for the filter; removed from the queue when asked.
bool Take(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
  for (auto it = Queue().begin(); it != Queue().end(); ++it) {
    if (!InFilter(it->msg.hwnd, it->msg.message, window, first, last)) continue;
    if (msg != nullptr) *msg = it->msg;
    if (it->character != 0) {
      queue.typedAt = it->msg.time;
      queue.typedCharacter = it->character;
    }
    if (remove) Queue().erase(it);
    return true;
  }
  // A window is shown only by ShowWindow, which marks it, so a look at
  // every window that found nothing holds until some window is marked
  // again (hidden windows may keep their marks for the whole run).
  bool everything = window == nullptr && first == 0 && last == 0;
  if (!PaintsPending() || (everything && queue.nothingSince == PaintGeneration())) return false;
  // A dialog first, then its controls in template order.
  for (HWND d : Dialogs()) {
    Window* dialog = FindWindow(d);
    for (size_t i = 0; dialog != nullptr && i <= dialog->children.size(); i++) {
      HWND h = i == 0 ? d : dialog->children[i - 1];
      Window* w = i == 0 ? dialog : FindWindow(h);
      if (w == nullptr || !w->needsPaint || !IsVisibleWindow(w)) continue;
      if (!InFilter(h, WM_PAINT, window, first, last)) continue;
      if (msg != nullptr) *msg = MSG{h, WM_PAINT, 0, 0, queue.ticks, {0, 0}};
      if (remove) Validate(w);
      return true;
    }
  }
  if (everything) queue.nothingSince = PaintGeneration();
  return false;
}

// Posts a message to be retrieved before everything already queued.
void PostFirst(const MSG& msg) { Queue().push_front(Queued{msg, 0}); }

}  // namespace

void PostInput(const MSG& msg, UINT character) {
  MSG m = msg;
  m.time = ++queue.ticks;
  Queue().push_back(Queued{m, character});
}

void ResetQueue() {
  std::deque<Queued>* messages = queue.messages;
  if (messages != nullptr) messages->clear();
  queue = QueueState();
  queue.messages = messages;
}

}  // namespace desktop

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr && desktop::FindWindow(window) == nullptr) return FALSE;
  desktop::PostInput(MSG{window, message, wParam, lParam, 0, {0, 0}});
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  bool take = (remove & PM_REMOVE) != 0;
  if (desktop::Take(msg, window, first, last, take)) return TRUE;
  desktop::CurrentFrontEnd().QueueFoundEmpty();
  return desktop::Take(msg, window, first, last, take) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
  while (!desktop::Take(msg, window, first, last, true)) desktop::CurrentFrontEnd().WaitForInput();
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || desktop::queue.typedCharacter == 0 || msg->time != desktop::queue.typedAt) return FALSE;
  UINT character;
  if (msg->message == WM_KEYDOWN) {
    character = WM_CHAR;
  } else if (msg->message == WM_SYSKEYDOWN) {
    character = WM_SYSCHAR;
  } else {
    return FALSE;
  }
  // The character comes before any later input, as the key's own result.
  desktop::PostFirst(MSG{msg->hwnd, character, desktop::queue.typedCharacter, msg->lParam, msg->time, msg->pt});
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
