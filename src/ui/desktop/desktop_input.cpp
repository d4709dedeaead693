// Raw desktop input to user actions. See desktop_input.h.
#include "ui/desktop/desktop_input.h"

#include <string_view>

#include "platform/accelerator.h"
#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "platform/window_view.h"

namespace kavel {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Alt with a letter picks the main window's menu item whose mnemonic it is.
bool pick_menu_mnemonic(Hwnd frame, char letter) {
  for (const MenuItem& item : query_menu_items(window_from_id(frame, FID_MENU))) {
    const size_t tilde = item.text.find('~');
    if (tilde != std::string::npos && tilde + 1 < item.text.size() &&
        upper(item.text[tilde + 1]) == letter) {
      return user_choose_menu_item(frame, item.id);
    }
  }
  return false;
}

// Enter in a dialog: a list with the focus opens its selected item; anywhere
// else Enter presses the dialog's default button.
bool press_enter(Hwnd dlg) {
  WindowView focus;
  if (describe_window(query_focus(), &focus) && focus.parent == dlg &&
      focus.kind == WindowKind::ListBox && focus.selection >= 0) {
    return user_open_item(dlg, focus.id, focus.selection);
  }
  return user_press_enter(dlg);
}

bool is_alt_letter(std::string_view key) { return key.size() == 5 && key.substr(0, 4) == "Alt+"; }

bool dialog_key(Hwnd dlg, std::string_view key) {
  // The main window's menu answers its mnemonics from every dialog.
  if (is_alt_letter(key)) {
    const Hwnd frame = main_frame();
    return frame != kNoWindow && pick_menu_mnemonic(frame, key[4]);
  }
  if (key == "Tab") return user_tab(dlg, false);
  if (key == "Shift+Tab") return user_tab(dlg, true);
  if (key == "Escape") return user_press_escape(dlg);
  if (key == "Enter") return press_enter(dlg);
  return false;
}

bool frame_key(Hwnd frame, std::string_view key) {
  if (is_alt_letter(key)) return pick_menu_mnemonic(frame, key[4]);
  if (key.size() >= 2 && key[0] == 'F') return user_press_key(frame, key);
  return false;
}

bool key(Hwnd window, std::string_view key) {
  switch (window_kind(window)) {
    case WindowKind::Dialog: return dialog_key(window, key);
    case WindowKind::Frame: return frame_key(window, key);
    default: return false;
  }
}

bool box_key(uint32_t box, std::string_view key) {
  if (key == "Tab" || key == "Right") return user_move_box_focus(box, false);
  if (key == "Shift+Tab" || key == "Left") return user_move_box_focus(box, true);
  if (key == "Enter") return user_enter_message_box(box);
  if (key == "Escape") return user_escape_message_box(box);
  return false;
}

// The close button: on a dialog it is Cancel (as Escape); on the main window
// it is the system menu's Close, which asks whether to quit.
bool close(Hwnd window) {
  if (window_kind(window) == WindowKind::Dialog) return user_press_escape(window);
  return user_choose_system_menu_item(window, SC_CLOSE);
}

// A control's input with its dialog and id.
bool control_input(const KavelInput& input) {
  WindowView control;
  if (!describe_window(input.window, &control)) return false;
  const Hwnd dlg = control.parent;
  const std::string_view text = input.text != nullptr ? input.text : "";
  switch (input.kind) {
    case KAVEL_INPUT_PRESS: return user_press_button(dlg, control.id);
    case KAVEL_INPUT_TEXT: return user_type_text(dlg, control.id, text);
    case KAVEL_INPUT_MAY_TYPE: return fits_text_limit(input.window, text);
    case KAVEL_INPUT_FOCUS: return user_focus(dlg, control.id);
    case KAVEL_INPUT_SELECT: return user_select_item(dlg, control.id, input.index);
    case KAVEL_INPUT_OPEN: return user_open_item(dlg, control.id, input.index);
    default: return false;
  }
}

}  // namespace

int take_desktop_input(const KavelInput& input) {
  const std::string_view text = input.text != nullptr ? input.text : "";
  switch (input.kind) {
    case KAVEL_INPUT_KEY: return key(input.window, text);
    case KAVEL_INPUT_MENU:
      return user_choose_menu_item(input.window, static_cast<uint16_t>(input.index));
    case KAVEL_INPUT_CLOSE: return close(input.window);
    case KAVEL_INPUT_BOX_ANSWER: return user_answer_message_box(input.box, input.result);
    case KAVEL_INPUT_BOX_KEY: return box_key(input.box, text);
    default: return control_input(input);
  }
}

}  // namespace kavel
