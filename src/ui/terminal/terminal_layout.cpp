// Dialog units to cells. See terminal_layout.h.
#include "ui/terminal/terminal_layout.h"

#include "platform/dialog_template.h"

namespace kavel {

namespace {

// Rounds toward negative infinity for a positive divisor: floor_div(-3, 8) = -((3 + 7) / 8) = -1,
// where plain division gives 0. ceil_div negates twice: ceil_div(13, 8) = -floor_div(-13, 8) = 2.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int ceil_div(int a, int b) { return -floor_div(-a, b); }

// The row, counted from the bottom, that holds a one-line control.
int one_line_row(const WindowView& control) {
  // A drop-down combo taller than 12 units takes the row holding the point 6 units below its top:
  // y 16 and cy 40 give 50 / 8 = row 6. Other controls take the row holding their middle: y 20 and
  // cy 14 give row 3.
  const WindowPos& p = control.pos;
  if (control.kind == WindowKind::ComboBox && p.cy > 12) {
    // A drop-down list's rectangle includes its list; the entry line is on top.
    return floor_div(p.y + p.cy - 6, kUnitsPerRow);
  }
  return floor_div(p.y + p.cy / 2, kUnitsPerRow);
}

bool is_one_line(const WindowView& control) {
  switch (control.kind) {
    case WindowKind::PushButton:
    case WindowKind::EntryField:
    case WindowKind::ComboBox:
      return true;
    case WindowKind::StaticText:
      // Static text counts as one line only without CTL_WORDBREAK.
      return (control.control_flags & CTL_WORDBREAK) == 0;
    default:
      return false;
  }
}

}  // namespace

CellSpan cover_span(int start, int length, int cell_size) {
  // Cell k's middle is k * size + half. The cover runs from the first middle at or after start to
  // the last one before the span's end. For 292 units of size 4: first ceil(-2 / 4) = 0, end
  // ceil(290 / 4) = 73. For the thin span start 5, length 2, size 8: first = end = 1, so it takes
  // cell floor(6 / 8) = 0.
  if (length <= 0) return {0, 0};
  int half = cell_size / 2;
  int first = ceil_div(start - half, cell_size);
  int end = ceil_div(start + length - half, cell_size);
  if (end <= first) return {floor_div(start + length / 2, cell_size), 1};
  return {first, end - first};
}

CellRect top_level_cells(const WindowPos& pos, int screen_rows) {
  // Sizes are measured from 0, so the window's cell count does not depend on where it sits. Rows
  // count from the bottom and are turned to screen rows: 25 rows, y 0, cy 163 gives 20 rows
  // starting at row 5.
  CellSpan cols = cover_span(0, pos.cx, kUnitsPerColumn);
  CellSpan rows = cover_span(0, pos.cy, kUnitsPerRow);
  int left = ceil_div(pos.x - kUnitsPerColumn / 2, kUnitsPerColumn);
  int bottom = ceil_div(pos.y - kUnitsPerRow / 2, kUnitsPerRow);
  return {screen_rows - bottom - rows.count, left, cols.count, rows.count};
}

CellRect control_cells(const WindowView& control, Size dialog) {
  const WindowPos& p = control.pos;
  if (p.cx <= 0 || p.cy <= 0) return {};
  int dialog_rows = cover_span(0, dialog.cy, kUnitsPerRow).count;
  CellSpan cols = cover_span(p.x, p.cx, kUnitsPerColumn);
  CellSpan rows;
  if (is_one_line(control)) {
    rows = {one_line_row(control), 1};
  } else if (control.kind == WindowKind::GroupBox) {
    int first = floor_div(p.y, kUnitsPerRow);
    rows = {first, floor_div(p.y + p.cy - 1, kUnitsPerRow) - first + 1};
  } else {
    rows = cover_span(p.y, p.cy, kUnitsPerRow);
  }
  return {dialog_rows - rows.first - rows.count, cols.first, cols.count, rows.count};
}

Size desktop_units(int rows, int cols) {
  return {cols * kUnitsPerColumn, rows * kUnitsPerRow};
}

CellRect paint_cells(const Rect& rect, Size window) {
  int window_rows = cover_span(0, window.cy, kUnitsPerRow).count;
  CellSpan cols = cover_span(rect.left, rect.right - rect.left, kUnitsPerColumn);
  CellSpan rows = cover_span(rect.bottom, rect.top - rect.bottom, kUnitsPerRow);
  return {window_rows - rows.first - rows.count, cols.first, cols.count, rows.count};
}

CellRect screen_cells(Hwnd hwnd, int screen_rows) {
  WindowView view;
  if (!describe_window(hwnd, &view)) return {};
  if (view.parent == HWND_DESKTOP) return top_level_cells(view.pos, screen_rows);
  WindowView parent;
  if (!describe_window(view.parent, &parent)) return {};
  // Offsets add up through each parent in turn until the desktop; an unknown parent makes the
  // result empty.
  CellRect outer = screen_cells(view.parent, screen_rows);
  CellRect inner = control_cells(view, {parent.pos.cx, parent.pos.cy});
  return {outer.row + inner.row, outer.col + inner.col, inner.width, inner.height};
}

int frame_header_rows(const WindowView& frame) {
  int rows = (frame.frame_flags & FCF_TITLEBAR) != 0 ? 1 : 0;
  // Between zero and two rows: one for a title bar and one for a menu child.
  if (window_from_id(frame.hwnd, FID_MENU) != kNoWindow) ++rows;
  return rows;
}

}  // namespace kavel
