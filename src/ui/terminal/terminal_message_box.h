// How a message box sits on a terminal: centred over its owner's window (the
// screen for the desktop), its caption in the title row, its text wrapped to
// fit, an icon glyph for its kind, and its buttons in a row at the bottom.
// Drawing and mouse hits both use this one layout.
#pragma once

#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "ui/terminal/terminal_grid.h"

namespace kavel {

struct BoxButtonPlace {
  uint32_t result = 0;  // MBID_*
  int col = 0;          // screen column of its left bracket
  int width = 0;
};

struct MessageBoxLayout {
  CellRect rect;                     // the whole box, frame included
  std::u32string icon;               // "(i)", "/!\", "(X)", "(?)" or empty
  Colour icon_fg = CLR_BLACK;
  Colour icon_bg = CLR_PALEGRAY;
  int text_col = 0;                  // screen column where text lines start
  int text_row = 0;                  // screen row of the first text line
  std::vector<std::u32string> lines;
  int button_row = 0;
  std::vector<BoxButtonPlace> buttons;
};

// Lays out `box` on a screen of rows x cols, centred over `owner` (an empty
// rectangle centres it on the screen).
MessageBoxLayout layout_message_box(const MessageBoxView& box, int rows, int cols,
                                    const CellRect& owner);

// A button's label as a box shows it: "[ Yes ]", "[>Yes<]" when focused.
std::u32string box_button_label(uint32_t result, bool focused);

}  // namespace kavel
