// What the user's actions mean. Each checks that the action is possible now
// and turns it into model changes and posted messages.
#include "platform/input.h"

#include <algorithm>

#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "platform/window_system_state.h"
#include "platform/window_view.h"

namespace kavel {

using detail::state;
using detail::State;
using detail::Window;

namespace {

// The control's window and kind, if it may take input.
Hwnd input_control(Hwnd dlg, uint16_t id, WindowKind kind) {
  // A control that exists but is hidden, disabled, held by a modal box or of another kind gives
  // kNoWindow, so the caller does nothing.
  Hwnd hwnd = window_from_id(dlg, id);
  if (hwnd == kNoWindow || window_kind(hwnd) != kind || !accepts_input(hwnd)) return kNoWindow;
  return hwnd;
}

void notify(Hwnd control, uint16_t code) {
  // The parent gets WM_CONTROL with the control id in the low half and the code in the high half:
  // id 100 with EN_CHANGE (4) gives mp1 0x00040064.
  post_msg(query_window(control, QW_PARENT), WM_CONTROL,
           mp_from_2short(query_window_id(control), code), static_cast<MParam>(control));
}

// Moves the focus as the user does, with the entry fields' notifications.
void move_focus(Hwnd to) {
  Hwnd from = query_focus();
  if (from == to) return;
  // When set_focus refuses, neither notification is posted. Otherwise the loser's EN_KILLFOCUS is
  // queued before the winner's EN_SETFOCUS.
  if (!set_focus(to)) return;
  if (from != kNoWindow && window_kind(from) == WindowKind::EntryField) notify(from, EN_KILLFOCUS);
  if (window_kind(to) == WindowKind::EntryField) notify(to, EN_SETFOCUS);
}

bool on_main_thread() { return is_main_thread(); }

}  // namespace

bool accepts_input(Hwnd hwnd) {
  State* s = state();
  if (s == nullptr || !is_window_visible(hwnd)) return false;
  std::lock_guard lock(s->mutex);
  // Every window up the parent chain must be enabled, and the walk ends where find returns null. A
  // top window listed in `held` refuses input for everything it contains.
  for (Window* window = s->find(hwnd); window != nullptr; window = s->find(window->parent)) {
    if (!window->enabled) return false;
  }
  Hwnd top = s->top_window_of(hwnd);
  return top != kNoWindow && s->held.count(top) == 0;
}

bool user_press_button(Hwnd dlg, uint16_t id) {
  if (!on_main_thread()) return false;
  Hwnd button = input_control(dlg, id, WindowKind::PushButton);
  if (button == kNoWindow) return false;
  // The focus moves first, so an entry field's EN_KILLFOCUS is queued ahead of the command.
  move_focus(button);
  WindowView view;
  if (describe_window(button, &view) && (view.control_flags & CTL_HELP) != 0) {
    return post_msg(dlg, WM_HELP, id, CMDSRC_PUSHBUTTON);
  }
  return post_msg(dlg, WM_COMMAND, id, CMDSRC_PUSHBUTTON);
}

bool user_press_enter(Hwnd dlg) {
  if (!on_main_thread() || !accepts_input(dlg)) return false;
  Hwnd button = enter_target(dlg);
  // A disabled or hidden default button makes Enter do nothing rather than fall back to another
  // button.
  if (button == kNoWindow || !accepts_input(button)) return false;
  return post_msg(dlg, WM_COMMAND, query_window_id(button), CMDSRC_PUSHBUTTON);
}

bool user_press_escape(Hwnd dlg) {
  if (!on_main_thread() || !accepts_input(dlg)) return false;
  Hwnd cancel = escape_target(dlg);
  // With no Cancel button, Escape still posts DID_CANCEL; only a Cancel button that exists and is
  // disabled stops it.
  if (cancel != kNoWindow && !is_window_enabled(cancel)) return false;
  return post_msg(dlg, WM_COMMAND, DID_CANCEL, CMDSRC_PUSHBUTTON);
}

bool user_focus(Hwnd dlg, uint16_t id) {
  if (!on_main_thread()) return false;
  Hwnd hwnd = window_from_id(dlg, id);
  if (hwnd == kNoWindow || !can_take_focus(hwnd) || !accepts_input(hwnd)) return false;
  move_focus(hwnd);
  return query_focus() == hwnd;
}

bool user_activate_dialog(Hwnd dlg) {
  if (!on_main_thread() || !accepts_input(dlg)) return false;
  Hwnd focus = query_focus();
  // Only a direct child of `dlg` holding the focus counts as the dialog being active already.
  if (focus != kNoWindow && query_window(focus, QW_PARENT) == dlg) return false;
  std::vector<Hwnd> order = focus_order(dlg);
  if (order.empty()) return false;
  move_focus(order.front());
  return query_focus() == order.front();
}

bool user_tab(Hwnd dlg, bool backwards) {
  if (!on_main_thread() || !accepts_input(dlg)) return false;
  std::vector<Hwnd> order = focus_order(dlg);
  if (order.empty()) return false;
  if (backwards) std::reverse(order.begin(), order.end());
  auto at = std::find(order.begin(), order.end(), query_focus());
  // With order A, B, C and the focus on B, Tab goes to C; from C or from outside the dialog it
  // goes to A. Backwards the list is C, B, A, so from A it goes to C.
  Hwnd next = at == order.end() || at + 1 == order.end() ? order.front() : *(at + 1);
  move_focus(next);
  return query_focus() == next;
}

bool user_type_text(Hwnd dlg, uint16_t id, std::string_view text) {
  if (!on_main_thread()) return false;
  Hwnd entry = input_control(dlg, id, WindowKind::EntryField);
  if (entry == kNoWindow) return false;
  move_focus(entry);
  set_window_text(entry, text);  // cut at the limit (see fits_text_limit)
  // EN_CHANGE is posted even when the new text equals the old.
  notify(entry, EN_CHANGE);
  return true;
}

bool user_select_item(Hwnd dlg, uint16_t id, int32_t index) {
  if (!on_main_thread()) return false;
  Hwnd list = window_from_id(dlg, id);
  WindowKind kind = window_kind(list);
  // The index must lie between 0 and the list's count minus one.
  if (list == kNoWindow || (kind != WindowKind::ListBox && kind != WindowKind::ComboBox) ||
      !accepts_input(list) || index < 0 || index >= query_list_count(dlg, id)) {
    return false;
  }
  move_focus(list);
  // This is read before selecting, so a combo box whose item 2 is picked again gets CBN_LBSELECT
  // but no CBN_EFCHANGE.
  bool changed = query_list_selection(dlg, id) != index;
  select_list_item(dlg, id, index);
  if (kind == WindowKind::ListBox) {
    notify(list, LN_SELECT);
  } else {
    notify(list, CBN_LBSELECT);
    if (changed) notify(list, CBN_EFCHANGE);
  }
  return true;
}

bool user_open_item(Hwnd dlg, uint16_t id, int32_t index) {
  if (!on_main_thread()) return false;
  Hwnd list = input_control(dlg, id, WindowKind::ListBox);
  if (list == kNoWindow || index < 0 || index >= query_list_count(dlg, id)) return false;
  // An item not yet selected is first selected through user_select_item, so LN_SELECT is queued
  // before LN_ENTER; a failure there stops the open.
  if (query_list_selection(dlg, id) != index && !user_select_item(dlg, id, index)) return false;
  notify(list, LN_ENTER);
  return true;
}

bool user_choose_menu_item(Hwnd frame, uint16_t command) {
  if (!on_main_thread() || !accepts_input(frame)) return false;
  MenuItem item;
  // Submenus are searched, so items inside the bar's pull-downs can be chosen as well.
  if (!query_menu_item(window_from_id(frame, FID_MENU), command, true, &item) ||
      (item.attribute & MIA_DISABLED) != 0) {
    return false;
  }
  Hwnd client = window_from_id(frame, FID_CLIENT);
  // Both messages go to the same queue in this order, so the client sees WM_INITMENU before the
  // command.
  Hwnd target = client != kNoWindow ? client : frame;
  post_msg(target, WM_INITMENU, 0, 0);
  return post_msg(target, WM_COMMAND, command, CMDSRC_MENU);
}

bool user_interrupt(Hwnd window) {
  if (!on_main_thread() || !accepts_input(window)) return false;
  return post_msg(window, WM_INTERRUPT, 0, 0);
}

bool user_choose_system_menu_item(Hwnd frame, uint16_t command) {
  if (!on_main_thread() || !accepts_input(frame)) return false;
  MenuItem item;
  if (!query_menu_item(window_from_id(frame, FID_SYSMENU), command, true, &item) ||
      (item.attribute & MIA_DISABLED) != 0 || !item.submenu.empty()) {
    return false;
  }
  return post_msg(frame, WM_SYSCOMMAND, command, CMDSRC_MENU);
}

}  // namespace kavel
