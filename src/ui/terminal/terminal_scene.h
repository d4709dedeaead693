// Composing the whole screen from the window model: the main window (cyan,
// its caption on the title line and its menu bar below), each visible dialog
// in z-order with its frame, title and controls and the program's paint calls
// on top, an open drop-down, and the open message boxes, oldest first. A
// screen smaller than the dialogs need shows a notice instead.
#pragma once

#include <vector>

#include "platform/msgbox.h"
#include "ui/terminal/terminal_grid.h"
#include "ui/terminal/terminal_ui_state.h"

namespace kavel {

// The smallest screen on which every dialog shows whole.
constexpr int kMinimumRows = 24;
constexpr int kMinimumCols = 80;

struct SceneOptions {
  bool unicode = true;  // box lines from Unicode; ASCII otherwise
  int min_rows = kMinimumRows;
  int min_cols = kMinimumCols;
};

struct Scene {
  CellGrid grid;
  int cursor_row = -1;  // the text cursor, or -1 to hide it
  int cursor_col = -1;
  std::vector<Hotspot> hotspots;  // later ones lie on top
  bool too_small = false;
};

// Draws the current model on a screen of rows x cols. Reads the model on the
// calling (main) thread; adjusts the scroll positions in `ui` so that cursors
// show.
Scene compose_scene(int rows, int cols, const SceneOptions& options, TerminalUiState& ui,
                    const PaintStore& paints);

// The notice shown when the screen is too small, one line each.
std::vector<std::string> too_small_notice(int rows, int cols, const SceneOptions& options);

}  // namespace kavel
