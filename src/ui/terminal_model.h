// What the terminal renderer reads from the window model beyond a single
// window: which dialog the keyboard talks to, the order Tab walks, the button
// Enter would press, and where a window lies on the screen. Read-only: every
// change goes through platform/input.h.
#pragma once

#include <vector>

#include "platform/window.h"
#include "platform/window_view.h"
#include "ui/terminal_grid.h"

namespace kavel {

// The dialog the keyboard talks to: the one holding the focus, else the
// topmost visible dialog; kNoWindow when no dialog shows.
Hwnd active_dialog();

// The controls of `dlg` that can take the focus, in the order Tab visits them.
std::vector<Hwnd> focus_order(Hwnd dlg);

// The push button Enter presses in `dlg`, its default one (Space presses the
// focused one); kNoWindow when there is none.
Hwnd enter_target(Hwnd dlg);

// The main window: the topmost visible frame window, or kNoWindow.
Hwnd main_frame();

// A window's rectangle on a screen of `screen_rows`, from its own position
// and those of the windows it lies in; empty for a window that is gone.
CellRect screen_cells(Hwnd hwnd, int screen_rows);

// The rows a frame window gives its title and its menu bar before its client.
int frame_header_rows(const WindowView& frame);

}  // namespace kavel
