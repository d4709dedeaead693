// A grid of character cells: what the terminal renderer composes the screen
// into before a terminal library sends it out. Each cell holds a character
// and a look (colours as the program names them, plus a role that says what
// the cell belongs to, so a monochrome terminal can pick an attribute for it).
// Keeping the screen as plain data lets tests read exactly what a person would
// see, text and colours, without a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paint.h"

namespace kavel {

// What a cell is part of. A colour terminal draws each role in its colours;
// a monochrome one turns roles into reverse video, bold or underline.
enum class CellRole : uint8_t {
  Desktop,        // the main window's client area
  TitleBar,       // a frame's or dialog's title, the main window's caption
  MenuBar,
  MenuSelected,   // the menu item F10 has highlighted
  Dialog,         // a dialog's or box's face, its texts and frame lines
  Button,
  ButtonFocused,
  Disabled,       // a disabled control's text
  Entry,          // an entry field or a combo box's entry line
  EntryFocused,
  List,           // a list box's or open drop-down's items
  ListCursor,     // the item the keyboard is on
  Painted,        // drawn by the program's paint calls: colours as given
  Notice,         // the "terminal too small" notice
};

// Text attributes on top of the role.
enum : uint8_t {
  ATTR_UNDERLINE = 1,  // a mnemonic letter
  ATTR_BOLD = 2,
};

struct Cell {
  char32_t ch = U' ';       // 0: the right half of a wide character
  CellRole role = CellRole::Desktop;
  Colour fg = CLR_BLACK;    // used for Painted cells and icons
  Colour bg = CLR_CYAN;
  uint8_t attrs = 0;
  bool operator==(const Cell&) const = default;
};

// A rectangle of cells: row and column of its top left corner, width, height.
struct CellRect {
  int row = 0;
  int col = 0;
  int width = 0;
  int height = 0;
  int bottom() const { return row + height; }  // exclusive
  int right() const { return col + width; }    // exclusive
  bool contains(int r, int c) const { return r >= row && r < bottom() && c >= col && c < right(); }
  bool empty() const { return width <= 0 || height <= 0; }
  CellRect intersect(const CellRect& other) const;
  bool operator==(const CellRect&) const = default;
};

// The characters that draw boxes: Unicode lines, or ASCII where the locale
// cannot show them.
struct BoxChars {
  char32_t horizontal, vertical, top_left, top_right, bottom_left, bottom_right;
  char32_t left_tee, right_tee;  // where a title breaks a top line
  char32_t arrow_down, shade;
};
const BoxChars& unicode_box_chars();
const BoxChars& ascii_box_chars();

class CellGrid {
 public:
  CellGrid(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  CellRect bounds() const { return {0, 0, cols_, rows_}; }

  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  Cell& at(int row, int col) { return cells_[index(row, col)]; }

  // Drawing is clipped to this rectangle (and the grid); reset_clip clears it.
  void set_clip(const CellRect& clip) { clip_ = clip.intersect(bounds()); }
  void reset_clip() { clip_ = bounds(); }

  // Fills a rectangle with blanks of one look.
  void fill(const CellRect& rect, CellRole role, Colour fg, Colour bg);
  // Writes text from (row, col) and returns the column after it. Characters
  // outside the clip are skipped; a wide character that does not fit whole
  // becomes a blank. Cells keep their role unless `role` is given.
  int put(int row, int col, std::u32string_view text, CellRole role, Colour fg, Colour bg,
          uint8_t attrs = 0);
  // Changes only the characters and foreground of text, keeping each cell's
  // background: text drawn with the background left alone.
  int put_over(int row, int col, std::u32string_view text, Colour fg);
  // Draws a box outline.
  void frame(const CellRect& rect, const BoxChars& chars, CellRole role, Colour fg, Colour bg);

  // One row as text (wide characters once, trailing blanks kept).
  std::string row_text(int row) const;
  // Every row, joined with line feeds, trailing blanks of each row dropped.
  std::string text() const;

 private:
  size_t index(int row, int col) const { return static_cast<size_t>(row) * cols_ + col; }
  bool visible(int row, int col) const { return clip_.contains(row, col); }

  int rows_;
  int cols_;
  CellRect clip_;
  std::vector<Cell> cells_;
};

}  // namespace kavel
