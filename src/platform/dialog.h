// Dialogs and the control model.
//
// A dialog is loaded from a template: a Dialog window with one child window per
// control. Each control holds its part of the model (text, enabled, visible,
// list items, selection, entry text limit); the focus is one window of the
// system. Any thread may change the model; renderers mirror it on the main
// thread. Changes the program makes do not notify the dialog procedure; what
// the user does does (WM_COMMAND from buttons, Enter and Escape; WM_CONTROL
// from entry fields, lists and combo boxes; see platform/input.h).
//
// Every dialog is modeless: load_dialog shows it and returns, and
// dismiss_dialog hides it. process_dialog runs a nested loop until it is
// dismissed, for the one dialog that must be modal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dialog_template.h"
#include "platform/window.h"

namespace kavel {

// Positions for inserting list items, and answers of list queries.
enum : int32_t {
  LIT_END = -1,
  LIT_SORTASCENDING = -2,
  LIT_FIRST = -1,   // search start: from the first item
  LIT_NONE = -1,    // no item, no selection, not found
  LIT_ERROR = -3,
};

// search_list_item flags. Without LSS_SUBSTRING or LSS_PREFIX the whole text
// must match.
enum : uint32_t {
  LSS_SUBSTRING = 0x0001,
  LSS_PREFIX = 0x0002,
  LSS_CASESENSITIVE = 0x0004,
};

// How many characters an entry field takes until the program says otherwise:
// enough for a path.
constexpr int32_t kDefaultTextLimit = 259;

// Loads a dialog from a template for the calling thread: creates the frame
// and its controls, sends WM_INITDLG (mp2 = create_data) to `proc`, gives the
// focus to the first control that takes it unless the procedure returned
// non-zero, then shows the dialog if the template says so. Returns the
// dialog, or kNoWindow. (The program's own templates load by their id through
// resources/dialog_templates.h.)
Hwnd load_dialog(Hwnd parent, Hwnd owner, WindowProc proc, const DialogTemplate& tmpl,
                 MParam create_data = 0);
// Hides the dialog and records `result`; ends process_dialog on it. The dialog
// stays a window until destroyed. False when it is not a dialog.
bool dismiss_dialog(Hwnd dlg, uint32_t result);
// True once the dialog was dismissed (and not shown again since).
bool is_dialog_dismissed(Hwnd dlg);
// Shows the dialog and runs the calling thread's loop until it is dismissed;
// its owner takes no user input meanwhile. Returns the dismissal result, or
// DID_ERROR when the dialog goes away or WM_QUIT arrives (left in the queue).
uint32_t process_dialog(Hwnd dlg);
// What a dialog does with a message its procedure does not handle: WM_CLOSE
// posts WM_COMMAND DID_CANCEL; WM_COMMAND is ignored (the dialog stays);
// everything else as def_window_proc.
MResult def_dlg_proc(Hwnd dlg, uint32_t msg, MParam mp1, MParam mp2);

// Control texts by dialog and id. Any thread. An entry field's text is cut at
// its text limit.
bool set_dlg_item_text(Hwnd dlg, uint16_t id, std::string_view text);
// Copies at most size - 1 characters (NUL-terminated) and returns how many.
size_t query_dlg_item_text(Hwnd dlg, uint16_t id, char* buffer, size_t size);
std::string dlg_item_text(Hwnd dlg, uint16_t id);
// Enables or disables a control (as enable_window on it).
bool enable_control(Hwnd dlg, uint16_t id, bool enable);

// List boxes and combo boxes. A combo box's text is its selected item's text.
// Inserts at an index, at LIT_END or in ascending order (LIT_SORTASCENDING,
// letter case ignored); returns the new item's index or LIT_ERROR.
int32_t insert_list_item(Hwnd dlg, uint16_t id, int32_t position, std::string_view text);
bool delete_list_item(Hwnd dlg, uint16_t id, int32_t index);
bool delete_all_list_items(Hwnd dlg, uint16_t id);
// Number of items; 0 for a control that is not a list.
int32_t query_list_count(Hwnd dlg, uint16_t id);
std::string list_item_text(Hwnd dlg, uint16_t id, int32_t index);
// Copies at most size - 1 characters of an item (NUL-terminated); returns how many.
size_t query_list_item_text(Hwnd dlg, uint16_t id, int32_t index, char* buffer, size_t size);
// Selects an item (LIT_NONE clears the selection); false for a bad index.
bool select_list_item(Hwnd dlg, uint16_t id, int32_t index);
// The selected item's index, or LIT_NONE.
int32_t query_list_selection(Hwnd dlg, uint16_t id);
// The first item after `start` (LIT_FIRST: from the first) whose text matches
// `text` as `flags` say, or LIT_NONE.
int32_t search_list_item(Hwnd dlg, uint16_t id, std::string_view text, uint32_t flags,
                         int32_t start = LIT_FIRST);

// An entry field's text limit (characters); a longer text is cut.
bool set_text_limit(Hwnd dlg, uint16_t id, int32_t limit);
int32_t query_text_limit(Hwnd dlg, uint16_t id);

// Whether the window is a control that can take the focus (a button, entry
// field, list or combo box that is visible and enabled).
bool can_take_focus(Hwnd hwnd);

}  // namespace kavel
