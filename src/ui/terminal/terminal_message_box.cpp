// Message box layout. See terminal_message_box.h.
#include "ui/terminal/terminal_message_box.h"

#include <algorithm>

#include "ui/terminal/terminal_text.h"

namespace kavel {

namespace {

// Text wraps at no more than 60 columns even on a wide screen.
constexpr int kMaxTextWidth = 60;
constexpr int kButtonGap = 2;

// Any style outside these four leaves the icon empty and the layout's default colours.
void choose_icon(uint32_t style, MessageBoxLayout* layout) {
  switch (style & MB_ICON_MASK) {
    case MB_INFORMATION:
      layout->icon = U"(i)";
      layout->icon_fg = CLR_WHITE;
      layout->icon_bg = CLR_BLUE;
      break;
    case MB_WARNING:
      layout->icon = U"/!\\";
      layout->icon_fg = CLR_BLACK;
      layout->icon_bg = CLR_YELLOW;
      break;
    case MB_ERROR:
      layout->icon = U"(X)";
      layout->icon_fg = CLR_WHITE;
      layout->icon_bg = CLR_RED;
      break;
    case MB_QUERY:
      layout->icon = U"(?)";
      layout->icon_fg = CLR_WHITE;
      layout->icon_bg = CLR_GREEN;
      break;
    default:
      break;
  }
}

}  // namespace

std::u32string box_button_label(uint32_t result, bool focused) {
  std::u32string name = decode_utf8(message_box_button_name(result));
  // Both forms add four columns to the name, so moving the focus never shifts a button.
  return focused ? U"[>" + name + U"<]" : U"[ " + name + U" ]";
}

MessageBoxLayout layout_message_box(const MessageBoxView& box, int rows, int cols,
                                    const CellRect& owner) {
  MessageBoxLayout layout;
  choose_icon(box.style, &layout);
  int icon_width = layout.icon.empty() ? 0 : text_width(layout.icon) + 2;
  // The screen's width, less 6 columns and the icon with its 2-column gap, kept within 10 to 60:
  // 80 columns and icon "(i)" give 80 - 6 - 5 = 69, so 60.
  int text_room = std::max(10, std::min(kMaxTextWidth, cols - 6 - icon_width));
  // Trailing empty lines are then dropped, but one line always stays, so the box keeps a text row.
  layout.lines = wrap_text(decode_utf8(box.text), text_room);
  while (layout.lines.size() > 1 && layout.lines.back().empty()) layout.lines.pop_back();
  int text_width_used = 0;
  for (const auto& line : layout.lines) text_width_used = std::max(text_width_used, text_width(line));

  int buttons_width = 0;
  for (uint32_t result : box.buttons) {
    if (buttons_width > 0) buttons_width += kButtonGap;
    buttons_width += text_width(box_button_label(result, false));
  }
  int caption_width = text_width(decode_utf8(box.caption)) + 4;
  // The inner width is at least 20; 4 columns for the frame and margins are added, and the total
  // is capped at the screen's width.
  int inner = std::max({icon_width + text_width_used, buttons_width, caption_width, 20});
  int width = std::min(cols, inner + 4);
  // Title row, blank, text, blank, buttons, bottom line; the text gives way
  // on a screen too short for it.
  int max_lines = std::max(1, rows - 6);
  // At most rows - 6 lines, and never fewer than one: 24 rows allow 18 lines and a height of 23.
  if (static_cast<int>(layout.lines.size()) > max_lines) layout.lines.resize(max_lines);
  int height = static_cast<int>(layout.lines.size()) + 5;

  // The box is centred over its owner, then clamped so that it stays on the screen.
  CellRect over = owner.empty() ? CellRect{0, 0, cols, rows} : owner;
  int row = over.row + (over.height - height) / 2;
  int col = over.col + (over.width - width) / 2;
  row = std::clamp(row, 0, std::max(0, rows - height));
  col = std::clamp(col, 0, std::max(0, cols - width));
  layout.rect = {row, col, width, height};
  layout.text_row = row + 2;
  layout.text_col = col + 2 + icon_width;
  layout.button_row = row + height - 2;
  // Buttons are centred using their unfocused widths, which equal the focused ones, so the hit
  // places hold whichever button has the focus.
  int button_col = col + (width - buttons_width) / 2;
  for (uint32_t result : box.buttons) {
    int button_width = text_width(box_button_label(result, false));
    layout.buttons.push_back({result, button_col, button_width});
    button_col += button_width + kButtonGap;
  }
  return layout;
}

}  // namespace kavel
