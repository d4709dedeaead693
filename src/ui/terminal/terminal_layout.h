// Where windows land on a terminal. Templates place windows in dialog units,
// origin at the lower left of the parent; a character cell is 4 units wide
// and 8 high. A window covers every cell whose middle lies inside it, so that
// windows side by side never share a cell and a 292 x 163 dialog is 73 x 20
// cells. One-line controls (buttons, entry fields, a combo box's entry line,
// plain texts) take the single row that holds their middle, since a terminal
// draws them one row high however tall the template makes them.
#pragma once

#include "platform/window.h"
#include "platform/window_view.h"
#include "ui/terminal/terminal_grid.h"

namespace kavel {

constexpr int kUnitsPerColumn = 4;
constexpr int kUnitsPerRow = 8;

// The cells a span of units covers (first cell, count); a span too thin to
// hold a cell's middle takes the cell that holds its own middle, and an
// empty span takes none.
struct CellSpan {
  int first = 0;
  int count = 0;
};
CellSpan cover_span(int start, int length, int cell_size);

// The screen rectangle of a top-level window on a screen of `screen_rows`.
CellRect top_level_cells(const WindowPos& pos, int screen_rows);

// A control's rectangle within its dialog, relative to the dialog's top left
// cell; `dialog` is the dialog's size in units. Empty for a control of no size.
CellRect control_cells(const WindowView& control, Size dialog);

// The desktop in dialog units for a screen of rows x cols cells.
Size desktop_units(int rows, int cols);

// A window's rectangle on a screen of `screen_rows`, from its own position
// and those of the windows it lies in; empty for a window that is gone.
CellRect screen_cells(Hwnd hwnd, int screen_rows);

// The rows a frame window gives its title and its menu bar before its client.
int frame_header_rows(const WindowView& frame);

// A rectangle of the program's paint calls (units, within a window whose
// size is `window`) in cells relative to the window's top left cell.
CellRect paint_cells(const Rect& rect, Size window);

}  // namespace kavel
