// Keys and clicks. See terminal_keyboard.h.
#include "ui/terminal/terminal_keyboard.h"

#include <algorithm>
#include <string>

#include "platform/accelerator.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/msgbox.h"
#include "platform/window_view.h"
#include "platform/focus.h"
#include "ui/terminal/terminal_scene.h"
#include "ui/terminal/terminal_text.h"

namespace kavel {

namespace {

// PageUp and PageDown move a list or drop-down cursor by this many items; callers clamp the
// result, so a jump past either end stops at the first or last item.
constexpr int kPageStep = 8;

// Upper-cases ASCII a to z only, by subtracting 32 ('y' becomes 'Y'); every other character passes
// unchanged, so mnemonic and button matching ignores case only for these letters.
char32_t fold(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

// Returns the cursor unclamped, so the result can fall outside the list: cursor 3 with PageUp
// gives -5, and End on an empty list gives -1. Every caller clamps it to the list's range.
int32_t moved(int32_t cursor, int32_t count, KeyCode code) {
  switch (code) {
    case KeyCode::Up: return cursor - 1;
    case KeyCode::Down: return cursor + 1;
    case KeyCode::PageUp: return cursor - kPageStep;
    case KeyCode::PageDown: return cursor + kPageStep;
    case KeyCode::Home: return 0;
    case KeyCode::End: return count - 1;
    default: return cursor;
  }
}

// Covers exactly the keys `moved` handles, so callers can send these through `moved` and let any
// other key reach their own switch.
bool is_list_motion(KeyCode code) {
  return code == KeyCode::Up || code == KeyCode::Down || code == KeyCode::PageUp ||
         code == KeyCode::PageDown || code == KeyCode::Home || code == KeyCode::End;
}

}  // namespace

bool TerminalKeyboard::key(const KeyEvent& event) {
  // Ctrl-C closes the menu bar and any drop-down before anything else, even when an open box keeps
  // it from reaching the program.
  if (event.code == KeyCode::Interrupt) {
    ui_.open_combo = kNoWindow;
    ui_.menu_active = false;
    if (!open_message_boxes().empty()) return false;  // the box must be answered first
    return user_interrupt(interrupt_target());
  }
  // An open box, then the menu bar, then a drop-down each take every key, so a key reaches a
  // dialog only when none of them is open.
  if (!open_message_boxes().empty()) return box_key(event);
  if (ui_.menu_active) return menu_key(event);
  if (ui_.open_combo != kNoWindow) return drop_down_key(event);
  if (event.code == KeyCode::F10) {
    Hwnd frame = main_frame();
    // The menu bar opens only for a main frame that has a menu child and accepts input; a new
    // opening always highlights the first item.
    if (frame == kNoWindow || window_from_id(frame, FID_MENU) == kNoWindow ||
        !accepts_input(frame)) {
      return false;
    }
    ui_.menu_active = true;
    ui_.menu_index = 0;
    return true;
  }
  if (event.code == KeyCode::AltChar) return pick_menu_mnemonic(event.ch);
  if (event.code == KeyCode::Function) {
    Hwnd frame = main_frame();
    // The key's name is built from the number in `ch`: ch 5 gives "F5".
    return frame != kNoWindow && user_press_key(frame, "F" + std::to_string(event.ch));
  }
  Hwnd dlg = active_dialog();
  return dlg != kNoWindow && dialog_key(dlg, event);
}

bool TerminalKeyboard::box_key(const KeyEvent& event) {
  // Only the newest box, the last in the list, gets keys. Space answers like Enter. Any other
  // character answers with the first button whose name begins with its folded form: 'n' picks a
  // button whose name starts with 'N'.
  MessageBoxView box = open_message_boxes().back();
  switch (event.code) {
    case KeyCode::Left:
    case KeyCode::Up:
    case KeyCode::BackTab:
      return user_move_box_focus(box.box, true);
    case KeyCode::Right:
    case KeyCode::Down:
    case KeyCode::Tab:
      return user_move_box_focus(box.box, false);
    case KeyCode::Enter:
      return user_enter_message_box(box.box);
    case KeyCode::Escape:
      return user_escape_message_box(box.box);
    case KeyCode::Char:
    case KeyCode::AltChar:
      if (event.ch == U' ') return user_enter_message_box(box.box);
      for (uint32_t result : box.buttons) {
        if (fold(event.ch) == static_cast<char32_t>(message_box_button_name(result)[0])) {
          return user_answer_message_box(box.box, result);
        }
      }
      return false;
    default:
      return false;
  }
}

bool TerminalKeyboard::menu_key(const KeyEvent& event) {
  Hwnd frame = main_frame();
  Hwnd menu = frame == kNoWindow ? kNoWindow : window_from_id(frame, FID_MENU);
  // The items are read again on every key, so the highlight follows a menu that has changed. With
  // no frame the menu handle is kNoWindow; an empty result closes the bar and still returns true
  // so the screen redraws.
  std::vector<MenuItem> items = query_menu_items(menu);
  if (items.empty()) {
    ui_.menu_active = false;
    return true;
  }
  int count = static_cast<int>(items.size());
  switch (event.code) {
    case KeyCode::Left:
      // Adding count - 1 instead of subtracting 1 keeps the remainder non-negative: index 0 of 4
      // items wraps to (0 + 3) % 4 = 3.
      ui_.menu_index = (ui_.menu_index + count - 1) % count;
      return true;
    case KeyCode::Right:
      ui_.menu_index = (ui_.menu_index + 1) % count;
      return true;
    case KeyCode::Enter:
    case KeyCode::Down: {
      ui_.menu_active = false;
      // The clamp covers an index left over from a longer menu.
      int index = std::clamp(ui_.menu_index, 0, count - 1);
      user_choose_menu_item(frame, items[index].id);
      return true;
    }
    case KeyCode::Escape:
    case KeyCode::F10:
    case KeyCode::Tab:
      ui_.menu_active = false;
      return true;
    case KeyCode::Char:
    case KeyCode::AltChar:
      ui_.menu_active = false;
      // The bar closes whether or not a mnemonic matches, so the key always reports a change.
      pick_menu_mnemonic(event.ch);
      return true;
    default:
      return false;
  }
}

bool TerminalKeyboard::pick_menu_mnemonic(char32_t ch) {
  Hwnd frame = main_frame();
  if (frame == kNoWindow) return false;
  for (const MenuItem& item : query_menu_items(window_from_id(frame, FID_MENU))) {
    MnemonicText label = parse_mnemonic(item.text);
    // Labels with no mnemonic (index below 0) are skipped, and the first match wins.
    if (label.mnemonic >= 0 && fold(label.text[label.mnemonic]) == fold(ch)) {
      return user_choose_menu_item(frame, item.id);
    }
  }
  return false;
}

bool TerminalKeyboard::open_drop_down(Hwnd combo) {
  WindowView view;
  if (!describe_window(combo, &view) || !accepts_input(combo)) return false;
  ui_.open_combo = combo;
  // The drop-down cursor starts on the combo's current selection; no selection (negative) starts
  // it on item 0.
  ui_.drop = {std::max(view.selection, 0), 0, 0};
  return true;
}

bool TerminalKeyboard::drop_down_key(const KeyEvent& event) {
  Hwnd combo = ui_.open_combo;
  WindowView view;
  // A combo that is gone or hidden closes its drop-down, and the key counts as handled so the
  // closed list disappears from the screen.
  if (!describe_window(combo, &view) || !view.visible) {
    ui_.open_combo = kNoWindow;
    return true;
  }
  int32_t count = static_cast<int32_t>(view.items.size());
  if (is_list_motion(event.code)) {
    // On an empty list the upper bound is max(-1, 0) = 0, so the cursor stays at 0.
    ui_.drop.cursor = std::clamp(moved(ui_.drop.cursor, count, event.code), 0, std::max(count - 1, 0));
    return true;
  }
  switch (event.code) {
    case KeyCode::Enter:
      ui_.open_combo = kNoWindow;
      // The drop-down closes before the selection is reported; with no items nothing is selected.
      if (count > 0) user_select_item(view.parent, view.id, ui_.drop.cursor);
      return true;
    case KeyCode::Char:
      // Characters other than Space are refused and leave the drop-down open.
      if (event.ch != U' ') return false;
      ui_.open_combo = kNoWindow;
      if (count > 0) user_select_item(view.parent, view.id, ui_.drop.cursor);
      return true;
    case KeyCode::Escape:
    case KeyCode::AltDown:
    case KeyCode::Tab:
    case KeyCode::BackTab:
      ui_.open_combo = kNoWindow;
      return true;
    default:
      return false;
  }
}

bool TerminalKeyboard::dialog_key(Hwnd dlg, const KeyEvent& event) {
  // Tab, Shift-Tab and Escape act before the focus is looked up, so they work even when no control
  // of this dialog holds the focus.
  if (event.code == KeyCode::Tab) return user_tab(dlg, false);
  if (event.code == KeyCode::BackTab) return user_tab(dlg, true);
  if (event.code == KeyCode::Escape) return user_press_escape(dlg);
  WindowView focus;
  // The focus counts only when its parent is this dialog; otherwise only Enter does anything,
  // through the default button.
  bool has_focus = describe_window(query_focus(), &focus) && focus.parent == dlg;
  if (!has_focus) {
    if (event.code == KeyCode::Enter) return user_press_enter(dlg);
    return false;
  }
  switch (focus.kind) {
    case WindowKind::PushButton:
      if (event.code == KeyCode::Enter) return user_press_enter(dlg);
      if (event.code == KeyCode::Char && event.ch == U' ') return user_press_button(dlg, focus.id);
      // On a button the arrow keys move the focus, just as Tab and Shift-Tab do.
      if (event.code == KeyCode::Left || event.code == KeyCode::Up) return user_tab(dlg, true);
      if (event.code == KeyCode::Right || event.code == KeyCode::Down) return user_tab(dlg, false);
      return false;
    case WindowKind::EntryField:
      // Enter is taken for the default button before the entry field sees the key.
      if (event.code == KeyCode::Enter) return user_press_enter(dlg);
      return entry_key(dlg, focus.hwnd, event);
    case WindowKind::ComboBox:
      if (event.code == KeyCode::Enter || event.code == KeyCode::AltDown ||
          event.code == KeyCode::Down || (event.code == KeyCode::Char && event.ch == U' ')) {
        return open_drop_down(focus.hwnd);
      }
      return false;
    case WindowKind::ListBox:
      // Every key, Enter included, goes to the list, which opens the item under its cursor.
      return list_key(dlg, focus.hwnd, event);
    default:
      if (event.code == KeyCode::Enter) return user_press_enter(dlg);
      return false;
  }
}

bool TerminalKeyboard::list_key(Hwnd dlg, Hwnd list, const KeyEvent& event) {
  WindowView view;
  if (!describe_window(list, &view)) return false;
  int32_t count = static_cast<int32_t>(view.items.size());
  // The cursor is kept per list handle in the shared UI state, so it survives between keys and
  // redraws.
  ListCursor& cursor = ui_.lists[list];
  if (is_list_motion(event.code)) {
    cursor.cursor = std::clamp(moved(cursor.cursor, count, event.code), 0, std::max(count - 1, 0));
    return true;
  }
  bool open = event.code == KeyCode::Enter || (event.code == KeyCode::Char && event.ch == U' ');
  if (!open) return false;
  // On an empty list Enter falls back to the default button, and Space does nothing.
  if (count == 0) return event.code == KeyCode::Enter && user_press_enter(dlg);
  // The cursor is clamped again because the list may have shrunk since it last moved: cursor 7
  // with 5 items opens item 4.
  return user_open_item(dlg, view.id, std::clamp(cursor.cursor, 0, count - 1));
}

bool TerminalKeyboard::entry_key(Hwnd dlg, Hwnd entry, const KeyEvent& event) {
  WindowView view;
  if (!describe_window(entry, &view)) return false;
  std::u32string text = decode_utf8(view.text);
  EntryCursor& state = ui_.entries[entry];
  // The platform's text rules. On first use, or when the program has changed the text, the state
  // resets with the cursor at the end. The cursor counts code points, not UTF-8 bytes.
  if (!state.known || state.text != view.text) state = {text.size(), 0, view.text, true};
  size_t& cursor = state.cursor;
  cursor = std::min(cursor, text.size());
  switch (event.code) {
    case KeyCode::Left:
      if (cursor > 0) --cursor;
      return true;
    case KeyCode::Right:
      if (cursor < text.size()) ++cursor;
      return true;
    case KeyCode::Home:
      cursor = 0;
      return true;
    case KeyCode::End:
      cursor = text.size();
      return true;
    case KeyCode::Backspace:
      if (cursor == 0) return false;
      // Backspace at the start and Delete at the end return false, since nothing changes.
      text.erase(--cursor, 1);
      break;
    case KeyCode::Delete:
      if (cursor >= text.size()) return false;
      text.erase(cursor, 1);
      break;
    case KeyCode::Char: {
      // Control characters below 0x20 and DEL are refused.
      if (event.ch < 0x20 || event.ch == 0x7F) return false;
      std::u32string longer = text;
      longer.insert(cursor, 1, event.ch);
      // The limit is checked on the UTF-8 form of the would-be text, and text and cursor stay
      // untouched when it is refused.
      if (!fits_text_limit(entry, encode_utf8(longer))) return false;  // the field is full
      text = std::move(longer);
      ++cursor;
      break;
    }
    default:
      return false;
  }
  std::string typed = encode_utf8(text);
  // The cache takes the typed text before it is reported. If the platform keeps the old text, the
  // next key finds a mismatch and moves the cursor to the end.
  state.text = typed;
  return user_type_text(dlg, view.id, typed);
}

bool TerminalKeyboard::click(int row, int col, const std::vector<Hotspot>& hotspots) {
  bool box_open = !open_message_boxes().empty();
  // Any click closes the menu bar; closed_something remembers that, so the caller redraws even
  // when the click does nothing else.
  bool closed_something = ui_.menu_active;
  ui_.menu_active = false;
  // Later hotspots are drawn on top, so the walk goes backwards and the first rectangle that holds
  // the cell wins.
  for (auto it = hotspots.rbegin(); it != hotspots.rend(); ++it) {
    if (!it->rect.contains(row, col)) continue;
    // While a box is open only its buttons respond.
    if (box_open && it->kind != HotKind::BoxButton) return closed_something;
    // With a drop-down open, a click anywhere but its items only closes it and never acts on the
    // control underneath.
    if (ui_.open_combo != kNoWindow && it->kind != HotKind::DropItem) {
      ui_.open_combo = kNoWindow;
      return true;
    }
    return click_spot(*it, col) || closed_something;
  }
  // A click that hits nothing still closes an open drop-down.
  if (ui_.open_combo != kNoWindow) {
    ui_.open_combo = kNoWindow;
    return true;
  }
  return closed_something;
}

bool TerminalKeyboard::click_spot(const Hotspot& spot, int col) {
  switch (spot.kind) {
    case HotKind::BoxButton:
      return user_answer_message_box(spot.box, spot.result);
    case HotKind::MenuItem:
      return user_choose_menu_item(spot.window, spot.id);
    case HotKind::Button:
      return user_press_button(spot.window, spot.id);
    case HotKind::Entry: {
      // The field must take the focus first. A stale state is reset, and its cursor is then set at
      // once.
      if (!user_focus(spot.window, spot.id)) return false;
      Hwnd entry = window_from_id(spot.window, spot.id);
      EntryCursor& state = ui_.entries[entry];
      std::string text = window_text(entry);
      if (!state.known || state.text != text) state = {0, 0, text, true};
      size_t length = decode_utf8(text).size();
      // The cursor lands at the hotspot's index plus the column offset into it: index 10 and a
      // click 3 columns in gives 13, capped at the text's length.
      state.cursor = std::min(length, static_cast<size_t>(spot.index + (col - spot.rect.col)));
      return true;
    }
    case HotKind::ListItem:
      // A single click enters a directory, as a double click would.
      ui_.lists[window_from_id(spot.window, spot.id)].cursor = spot.index;
      return user_open_item(spot.window, spot.id, spot.index);
    case HotKind::Combo: {
      Hwnd combo = window_from_id(spot.window, spot.id);
      // Whether the focus moves is not checked here; open_drop_down refuses a combo that does not
      // accept input.
      user_focus(spot.window, spot.id);
      return open_drop_down(combo);
    }
    case HotKind::DropItem:
      // The drop-down closes whatever the selection call reports, so the click always counts as a
      // change.
      ui_.open_combo = kNoWindow;
      user_select_item(spot.window, spot.id, spot.index);
      return true;
    case HotKind::Window:
      // A click on a dialog's face brings the keyboard to it.
      return user_activate_dialog(spot.window);
  }
  // Reached only for a hotspot kind the switch does not name.
  return false;
}

}  // namespace kavel
