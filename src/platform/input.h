// What the user does, as renderers report it. Renderers only draw and report;
// what an action means is decided here: a press on a disabled button, or on a
// window whose owner is busy with a modal box, does nothing; pressing a button
// posts WM_COMMAND to its dialog; typing changes the model and posts
// WM_CONTROL; Enter presses the default button and Escape means DID_CANCEL.
// Notifications are posted, never run inside the renderer, so a procedure that
// opens a box never re-enters the renderer that reported the action.
// Main thread only; each returns false when the action is not possible.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/message.h"

namespace kavel {

// Presses push button `id` of a dialog, which takes the focus: WM_COMMAND
// (id, CMDSRC_PUSHBUTTON), or WM_HELP for a help button.
bool user_press_button(Hwnd dlg, uint16_t id);
// Enter: presses the dialog's default button when it is enabled.
bool user_press_enter(Hwnd dlg);
// Escape: WM_COMMAND DID_CANCEL, unless the dialog's Cancel button (id 2) is
// disabled, since Escape stands for that button.
bool user_press_escape(Hwnd dlg);
// Moves the focus to control `id`; an entry field notifies EN_SETFOCUS (and
// the one that loses the focus EN_KILLFOCUS).
bool user_focus(Hwnd dlg, uint16_t id);
// Brings the keyboard to a dialog (a click on its face): the focus goes to
// its first control that takes it, unless one of its controls has it already.
bool user_activate_dialog(Hwnd dlg);
// Tab (or Shift+Tab when `backwards`): moves the focus to the next (previous)
// control of the dialog that takes it, in template order, wrapping round.
bool user_tab(Hwnd dlg, bool backwards);
// Replaces an entry field's text as typing would (focus first; cut at the
// text limit, see platform/focus.h) and notifies EN_CHANGE.
bool user_type_text(Hwnd dlg, uint16_t id, std::string_view text);
// Picks item `index` of a list box (LN_SELECT) or combo box (CBN_LBSELECT,
// then CBN_EFCHANGE as its entry line changes).
bool user_select_item(Hwnd dlg, uint16_t id, int32_t index);
// Opens item `index` of a list box (double click or Enter): LN_SELECT if it
// was not selected, then LN_ENTER.
bool user_open_item(Hwnd dlg, uint16_t id, int32_t index);
// Picks an enabled item of a frame's menu bar: WM_INITMENU, then WM_COMMAND
// (command, CMDSRC_MENU), both posted to the frame's client.
bool user_choose_menu_item(Hwnd frame, uint16_t command);
// Picks an enabled item of a frame's or dialog's system menu: WM_SYSCOMMAND.
bool user_choose_system_menu_item(Hwnd frame, uint16_t command);
// Answers open box `box` with one of its buttons.
bool user_answer_message_box(uint32_t box, uint32_t result);
// Moves a box's focus to its next (previous, when `backwards`) button,
// wrapping round.
bool user_move_box_focus(uint32_t box, bool backwards);
// Enter (or Space) in a box: the button that has its focus, at first its
// default button.
bool user_enter_message_box(uint32_t box);
// Escape in a box: Cancel when the box has it; nothing otherwise (a Yes/No
// question must be answered).
bool user_escape_message_box(uint32_t box);
// The interrupt key (Ctrl-C in a terminal) while `window` (the dialog the
// keyboard is in, or the main window) is active: WM_INTERRUPT to it. A
// dialog that does not handle it passes it to its owner; a window that does
// not handle it closes (WM_CLOSE). False while a box holds the window's input.
bool user_interrupt(Hwnd window);

// True when the window may take user input now: it shows, it and its dialog
// or frame are enabled, and no modal box or dialog holds its top window's input.
bool accepts_input(Hwnd hwnd);

}  // namespace kavel
