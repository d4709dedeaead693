// What the keys and clicks on a terminal mean for the screen, reported to the
// platform through platform/input.h. The renderer decides only what belongs
// to drawing (where an entry field's cursor stands, which item of a list the
// keyboard is on, whether a drop-down or the menu bar is open); pressing,
// typing, picking and answering are the platform's to allow or refuse.
//
// Keys go to the newest message box if one is open, else to the menu bar
// (F10) or an open drop-down, else to the dialog that holds the focus: Tab
// and Shift-Tab move the focus, Enter presses the default button (a list
// opens its item, a combo box opens its drop-down), Space presses the
// focused button, Escape is Cancel. Ctrl-C reaches the main window as an
// interrupt, for the program to decide what it means.
#pragma once

#include <vector>

#include "ui/terminal/terminal_ui_state.h"

namespace kavel {

enum class KeyCode : uint8_t {
  Char,       // a character, in `ch`
  AltChar,    // Alt with a character (the menu's hotkeys)
  Enter,
  Escape,
  Tab,
  BackTab,    // Shift-Tab
  Up,
  Down,
  AltDown,    // opens a drop-down
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Backspace,
  Delete,
  F10,        // the menu bar
  Function,   // another function key: F1 to F12 in `ch` (the main window's accelerators)
  Interrupt,  // Ctrl-C
  Other,      // anything else: ignored
};

struct KeyEvent {
  KeyCode code = KeyCode::Other;
  char32_t ch = 0;
};

class TerminalKeyboard {
 public:
  explicit TerminalKeyboard(TerminalUiState& ui) : ui_(ui) {}

  // Acts on a key. Returns true when anything may have changed on screen.
  bool key(const KeyEvent& event);
  // Acts on a click of the first mouse button at a screen cell, given the
  // places the last frame drew (later ones on top).
  bool click(int row, int col, const std::vector<Hotspot>& hotspots);

 private:
  bool box_key(const KeyEvent& event);
  bool menu_key(const KeyEvent& event);
  bool drop_down_key(const KeyEvent& event);
  bool dialog_key(Hwnd dlg, const KeyEvent& event);
  bool entry_key(Hwnd dlg, Hwnd entry, const KeyEvent& event);
  bool list_key(Hwnd dlg, Hwnd list, const KeyEvent& event);
  bool open_drop_down(Hwnd combo);
  bool pick_menu_mnemonic(char32_t ch);
  bool click_spot(const Hotspot& spot, int col);

  TerminalUiState& ui_;
};

}  // namespace kavel
