// Where the user's keys go, decided here once for every renderer: the dialog
// the keyboard talks to, the order Tab walks its controls, the buttons Enter
// and Escape stand for, the window an interrupt concerns, and whether an
// entry field has room for a text. A renderer asks these and draws the
// answer (the focused control, the default button); it never works them out
// itself, so every renderer moves through a dialog alike. Read-only; the
// user's actions that change the focus are in platform/input.h.
#pragma once

#include <string_view>
#include <vector>

#include "platform/message.h"

namespace kavel {

// The top-level window (a child of the desktop) that holds `hwnd`, or
// kNoWindow.
Hwnd top_level_window(Hwnd hwnd);

// The dialog the keyboard talks to: the one holding the focus, else the
// topmost visible dialog; kNoWindow when no dialog shows.
Hwnd active_dialog();

// The main window: the topmost visible frame window, or kNoWindow.
Hwnd main_frame();

// The controls of `dlg` that can take the focus, in the order Tab visits
// them (template order).
std::vector<Hwnd> focus_order(Hwnd dlg);

// The push button Enter presses in `dlg`: its default one, whichever control
// has the focus; kNoWindow when there is none.
Hwnd enter_target(Hwnd dlg);

// The push button Escape stands for in `dlg`: its Cancel button (DID_CANCEL);
// kNoWindow when it has none, in which case Escape still means Cancel.
Hwnd escape_target(Hwnd dlg);

// The window an interrupt (Ctrl-C in a terminal) goes to: it concerns the
// program as a whole, so the main window; without one, the active dialog.
Hwnd interrupt_target();

// Whether entry field `entry` takes `text` whole: the text fits its limit.
bool fits_text_limit(Hwnd entry, std::string_view text);

}  // namespace kavel
