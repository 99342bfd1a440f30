// Where the desktop's windows fall on the character grid, and what lies
// under a cell of the screen.
//
// The desktop counts 8 x 16 pixels to a cell, but its rectangles come from
// dialog units and rarely fall on cell boundaries: the main dialog is 57.5
// cells wide and its push buttons are 1.75 rows high. Rounding every edge on
// its own would give buttons of one row or two depending on where the dialog
// happens to sit. So only the dialog's origin is rounded to a cell, and its
// controls are placed from it: a control's columns run from the one holding
// its left edge to the one holding its right edge (exclusive); a button,
// check box or edit field takes the one row that holds its vertical centre;
// a static text as many rows as its height rounds to (at least one), centred
// on the same point.
//
// A static text is shown whole: one whose wrapped text needs more rows than
// its height gives grows to them, and the dialog grows with it, the controls
// below it moving down (those under its columns, and those under what moved);
// the dialog stays centred. The status line (ID_STATUS) keeps its one row:
// what it says of a file is shortened in the middle instead (terminal_draw.cpp).
//
// Clicks go the other way: the cell clicked becomes a desktop point inside
// the window drawn there, so the desktop's own hit test agrees with what the
// user sees.
#include <algorithm>

#include "platform/posix/desktop/terminal.h"
// The main dialog's status line, ID_STATUS, keeps its one row.
#include "dialog_controls.h"
#include "platform/common/utf8.h"

namespace desktop::terminal {

namespace {

// Division rounding down: dialogs may sit partly off a small screen.
int FloorDiv(long a, long b) {
  long q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) q--;
  return static_cast<int>(q);
}

LONG Clamp(LONG value, LONG low, LONG high) { return std::max(low, std::min(value, high)); }

// The point for a cell of a rectangle of cells drawn for a pixel rectangle
// of width x height: the cell's centre, kept inside the rectangle.
POINT PointInCells(const Cells& cells, int col, int row, LONG width, LONG height, bool oneRow) {
  LONG x = static_cast<LONG>(col - cells.left) * CELL_WIDTH + CELL_WIDTH / 2;
  LONG y = oneRow ? height / 2 : static_cast<LONG>(row - cells.top) * CELL_HEIGHT + CELL_HEIGHT / 2;
  return {Clamp(x, 0, std::max<LONG>(width - 1, 0)), Clamp(y, 0, std::max<LONG>(height - 1, 0))};
}

bool TakesClicks(const Window* c) {
  return c->kind != WindowKind::Static && (c->style & WS_DISABLED) == 0 && IsVisibleWindow(c);
}

// A dialog's window as its rectangle places it, before any growth.
Cells DialogCellsAsPlaced(const Window* w) {
  Cells cells;
  cells.left = FloorDiv(w->rect.left + CELL_WIDTH / 2, CELL_WIDTH);
  cells.top = FloorDiv(w->rect.top + CELL_HEIGHT / 2, CELL_HEIGHT);
  RECT client = ClientRectOnScreen(w);
  int frame = IsFramed(w) ? 1 : 0;
  cells.right = cells.left + std::max(0, FloorDiv(client.right - client.left, CELL_WIDTH)) + 2 * frame;
  cells.bottom = cells.top + std::max(0, FloorDiv(client.bottom - client.top, CELL_HEIGHT)) + 2 * frame;
  return cells;
}

// A control's cells as its rectangle places it in a client area whose
// top-left cell is (left, top), before any growth.
Cells ControlCellsAsPlaced(const Window* w, int left, int top) {
  Cells cells;
  cells.left = left + FloorDiv(w->rect.left, CELL_WIDTH);
  cells.right = std::max(left + FloorDiv(w->rect.right, CELL_WIDTH), cells.left + 1);
  LONG height = w->rect.bottom - w->rect.top;
  int rows = 1;
  if (w->kind == WindowKind::Static) rows = std::max(1, FloorDiv(height + CELL_HEIGHT / 2, CELL_HEIGHT));
  cells.top = top + FloorDiv(2L * w->rect.top + height - (rows - 1L) * CELL_HEIGHT, 2L * CELL_HEIGHT);
  cells.bottom = cells.top + rows;
  return cells;
}

bool SharesColumns(const Cells& a, const Cells& b) { return a.left < b.right && b.left < a.right; }

// How a dialog grows to show its static texts whole: rows added to the
// dialog, and for one control the rows it moves down and the rows it gains.
struct Growth {
  int dialogRows = 0;
  int shift = 0;
  int extra = 0;
};

// A static text that wraps: every one but the status line.
bool Grows(const Window* c) { return c->kind == WindowKind::Static && c->id != ID_STATUS && IsVisibleWindow(c); }

Growth GrowthOf(const Window* dialog, const Window* control) {
  struct Placed {
    const Window* window;
    Cells cells;
    int extra = 0;
    int shift = 0;
  };
  std::vector<Placed> placed;
  for (HWND h : dialog->children) {
    const Window* c = FindWindow(h);
    if (c == nullptr || !IsVisibleWindow(c)) continue;
    Placed p{c, ControlCellsAsPlaced(c, 0, 0)};
    if (Grows(c)) {
      int lines = static_cast<int>(WrapText(Visible(DisplayText(c, nullptr)), p.cells.Width()).size());
      p.extra = std::max(0, lines - p.cells.Height());
    }
    placed.push_back(p);
  }
  // From the top down: a control moves with every growing text above it
  // whose columns it shares, directly or through a control that moved.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.cells.top < b.cells.top; });
  for (Placed& grower : placed) {
    if (grower.extra == 0) continue;
    std::vector<Cells> pushers = {grower.cells};
    for (Placed& p : placed) {
      if (&p == &grower || p.cells.top < grower.cells.bottom) continue;
      bool below = std::any_of(pushers.begin(), pushers.end(), [&](const Cells& q) {
        return q.bottom <= p.cells.top && SharesColumns(q, p.cells);
      });
      if (!below) continue;
      p.shift += grower.extra;
      pushers.push_back(p.cells);
    }
  }
  Growth growth;
  for (const Placed& p : placed) {
    growth.dialogRows = std::max(growth.dialogRows, p.shift + p.extra);
    if (p.window == control) {
      growth.shift = p.shift;
      growth.extra = p.extra;
    }
  }
  return growth;
}

}  // namespace

bool IsFramed(const Window* dialog) { return (dialog->style & (WS_BORDER | WS_CAPTION | DS_MODALFRAME)) != 0; }

Cells WindowCells(const Window* w) {
  if (w->kind == WindowKind::Dialog) {
    Cells cells = DialogCellsAsPlaced(w);
    // Grown by n rows, it starts n/2 rows higher, so it stays centred.
    int rows = GrowthOf(w, nullptr).dialogRows;
    cells.top -= rows / 2;
    cells.bottom += rows - rows / 2;
    return cells;
  }
  const Window* dialog = FindWindow(w->parent);
  if (dialog == nullptr) return {};
  Cells client = ClientCells(dialog);
  Cells cells = ControlCellsAsPlaced(w, client.left, client.top);
  Growth growth = GrowthOf(dialog, w);
  cells.top += growth.shift;
  cells.bottom += growth.shift + growth.extra;
  return cells;
}

Cells ClientCells(const Window* dialog) {
  Cells cells = WindowCells(dialog);
  if (IsFramed(dialog)) {
    cells.left++;
    cells.top++;
    cells.right--;
    cells.bottom--;
  }
  return cells;
}

void Recentre(int columns, int rows) {
  for (HWND h : Dialogs()) {
    Window* d = FindWindow(h);
    if (d == nullptr || !IsShown(h)) continue;
    int width = d->rect.right - d->rect.left;
    int height = d->rect.bottom - d->rect.top;
    // As the program centres its dialog: halves rounded toward zero.
    int x = (columns * CELL_WIDTH - width) / 2;
    int y = (rows * CELL_HEIGHT - height) / 2;
    if (x != d->rect.left || y != d->rect.top) {
      SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

Hit HitTest(int col, int row) {
  Hit hit;
  HWND active = ActiveDialog();
  Window* dialog = FindWindow(active);
  if (dialog == nullptr) return hit;
  Cells window = WindowCells(dialog);
  if (!window.Contains(col, row)) return hit;
  hit.window = active;
  Cells client = ClientCells(dialog);
  if (!client.Contains(col, row)) {
    hit.area = row == window.top && (dialog->style & WS_CAPTION) == WS_CAPTION ? HTCAPTION : HTBORDER;
    const RECT& r = dialog->rect;
    hit.client = PointInCells(window, col, row, r.right - r.left, r.bottom - r.top, false);
    hit.screen = {r.left + hit.client.x, r.top + hit.client.y};
    return hit;
  }
  for (HWND h : dialog->children) {
    Window* c = FindWindow(h);
    if (c == nullptr || !TakesClicks(c)) continue;
    Cells cells = WindowCells(c);
    if (!cells.Contains(col, row)) continue;
    RECT r = ScreenRect(c);
    hit.window = h;
    hit.client = PointInCells(cells, col, row, r.right - r.left, r.bottom - r.top, true);
    hit.screen = {r.left + hit.client.x, r.top + hit.client.y};
    return hit;
  }
  RECT area = ClientRectOnScreen(dialog);
  hit.client = PointInCells(client, col, row, area.right - area.left, area.bottom - area.top, false);
  hit.screen = {area.left + hit.client.x, area.top + hit.client.y};
  return hit;
}

POINT ClientPointOf(const Window* window, int col, int row) {
  Cells cells = window->kind == WindowKind::Dialog ? ClientCells(window) : WindowCells(window);
  RECT r = window->kind == WindowKind::Dialog ? ClientRectOnScreen(window) : ScreenRect(window);
  if (!cells.Contains(col, row)) {
    // Left or above the window: negative; right or below: past its size.
    LONG x = col < cells.left ? -1 : col >= cells.right ? r.right - r.left : 0;
    LONG y = row < cells.top ? -1 : row >= cells.bottom ? r.bottom - r.top : 0;
    return {x, y};
  }
  return PointInCells(cells, col, row, r.right - r.left, r.bottom - r.top, window->kind != WindowKind::Dialog);
}

std::vector<std::pair<size_t, size_t>> WrapText(const std::string& text, int width) {
  std::vector<std::pair<size_t, size_t>> lines;
  int w = std::max(width, 1);
  size_t at = 0;
  for (;;) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // One paragraph: greedy, breaking at the last blank that fits; widths
    // in cells, a wide character taking two.
    size_t start = at;
    for (bool first = true; first || start < end; first = false) {
      if (!first) {
        // A continued line starts at its next word.
        while (start < end && text[start] == ' ') start++;
        if (start == end) break;
      }
      std::string paragraph = text.substr(0, end);
      size_t length = utf8::BytesInCells(paragraph, start, w);
      if (start + length < end) {
        // A blank just past the line's end breaks there too.
        size_t blank = text.rfind(' ', start + length);
        if (blank != std::string::npos && blank > start) length = blank - start;
        // A character wider than the whole line still takes one line.
        if (length == 0) {
          size_t next = start;
          utf8::NextCharacter(text, next);
          length = next - start;
        }
      }
      // A line ends without its trailing blanks.
      size_t shown = length;
      while (shown > 0 && text[start + shown - 1] == ' ') shown--;
      lines.emplace_back(start, shown);
      start += length;
    }
    if (end >= text.size()) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace desktop::terminal
