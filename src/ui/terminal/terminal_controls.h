// Drawing one control of a dialog into the cell grid: static texts (left,
// right, centred, word-wrapped), group boxes, push buttons with the focused
// and the default one marked, entry fields that scroll around their cursor,
// drop-down combo boxes and list boxes. Each control also leaves the places a
// mouse click can hit.
#pragma once

#include <vector>

#include "platform/window_view.h"
#include "ui/terminal/terminal_grid.h"
#include "ui/terminal/terminal_ui_state.h"

namespace kavel {

// Colours of the dialog face, shared by everything drawn on it.
constexpr Colour kFaceFg = CLR_BLACK;
constexpr Colour kFaceBg = CLR_PALEGRAY;

struct ControlPainter {
  CellGrid& grid;
  const BoxChars& box;
  TerminalUiState& ui;
  std::vector<Hotspot>& hotspots;
  Hwnd focus = kNoWindow;         // the window with the input focus
  Hwnd enter_target = kNoWindow;  // the button Enter would press in this dialog
  int cursor_row = -1;            // where the terminal cursor goes (-1: hidden)
  int cursor_col = -1;

  // Draws `control` of dialog `dlg` into `cells` (screen coordinates).
  void draw(const WindowView& control, Hwnd dlg, const CellRect& cells);

 private:
  void draw_static(const WindowView& control, const CellRect& cells);
  void draw_group(const WindowView& control, const CellRect& cells);
  void draw_button(const WindowView& control, Hwnd dlg, const CellRect& cells);
  void draw_entry(const WindowView& control, Hwnd dlg, const CellRect& cells);
  void draw_combo(const WindowView& control, Hwnd dlg, const CellRect& cells);
  void draw_list(const WindowView& control, Hwnd dlg, const CellRect& cells);
};

// A push button's face as drawn: "[ OK ]", "< OK >" for the default button
// (the one Enter presses), "[>OK<]" for the focused one.
std::u32string button_face(std::u32string_view label, bool focused, bool enter_target);

// A fingerprint of a list's items, to notice when they change.
size_t items_key(const std::vector<std::string>& items);

// Keeps `cursor` within [scroll, scroll + rows) by moving `scroll`.
void keep_in_view(ListCursor& list, int32_t count, int rows);

}  // namespace kavel
