// The cell grid. See terminal_grid.h.
#include "ui/terminal/terminal_grid.h"

#include <algorithm>

#include "ui/terminal/terminal_text.h"

namespace kavel {

// With no overlap, the result keeps the overlap's top left corner with zero size, which empty()
// reports. Example: {0,0,5,5} and {2,10,3,3} give {2,10,0,0}.
CellRect CellRect::intersect(const CellRect& other) const {
  int top = std::max(row, other.row);
  int left = std::max(col, other.col);
  int bottom_edge = std::min(bottom(), other.bottom());
  int right_edge = std::min(right(), other.right());
  if (bottom_edge <= top || right_edge <= left) return {top, left, 0, 0};
  return {top, left, right_edge - left, bottom_edge - top};
}

const BoxChars& unicode_box_chars() {
  static const BoxChars chars{U'─', U'│', U'┌', U'┐', U'└', U'┘', U'┤', U'├', U'▼', U'░'};
  return chars;
}

const BoxChars& ascii_box_chars() {
  static const BoxChars chars{U'-', U'|', U'+', U'+', U'+', U'+', U'|', U'|', U'v', U':'};
  return chars;
}

// Turns negative sizes into 0; the clip starts as the whole grid.
CellGrid::CellGrid(int rows, int cols)
    : rows_(std::max(rows, 0)), cols_(std::max(cols, 0)),
      clip_{0, 0, std::max(cols, 0), std::max(rows, 0)},
      cells_(static_cast<size_t>(rows_) * cols_) {}

// Fills only the part of rect inside the clip, and clears attributes there.
void CellGrid::fill(const CellRect& rect, CellRole role, Colour fg, Colour bg) {
  CellRect area = rect.intersect(clip_);
  for (int r = area.row; r < area.bottom(); ++r) {
    for (int c = area.col; c < area.right(); ++c) at(r, c) = Cell{U' ', role, fg, bg, 0};
  }
}

int CellGrid::put(int row, int col, std::u32string_view text, CellRole role, Colour fg,
                  Colour bg, uint8_t attrs) {
  // Skips zero-width characters. The returned column also advances for characters the clip skips.
  for (char32_t ch : text) {
    int width = char_width(ch);
    if (width == 0) continue;
    // A wide character with either half outside the clip still takes two columns; only a visible
    // left half is blanked.
    if (width == 2 && !(visible(row, col) && visible(row, col + 1))) {
      if (visible(row, col)) at(row, col) = Cell{U' ', role, fg, bg, attrs};
      col += 2;
      continue;
    }
    if (visible(row, col)) at(row, col) = Cell{ch, role, fg, bg, attrs};
    // Reached only when both halves are visible; the right half holds character 0, which row_text
    // skips.
    if (width == 2) at(row, col + 1) = Cell{0, role, fg, bg, attrs};
    col += width;
  }
  return col;
}

// Never draws wide characters but still advances two columns for each; each cell's background and
// attributes stay.
int CellGrid::put_over(int row, int col, std::u32string_view text, Colour fg) {
  for (char32_t ch : text) {
    int width = char_width(ch);
    if (width == 0) continue;
    if (width == 1 && visible(row, col)) {
      Cell& cell = at(row, col);
      cell.ch = ch;
      cell.fg = fg;
      cell.role = CellRole::Painted;
    }
    col += width;
  }
  return col;
}

void CellGrid::frame(const CellRect& rect, const BoxChars& chars, CellRole role, Colour fg,
                     Colour bg) {
  // Draws no outline below 2 by 2. The sides are put cell by cell, so the clip applies to each
  // cell.
  if (rect.width < 2 || rect.height < 2) return;
  std::u32string line(static_cast<size_t>(rect.width - 2), chars.horizontal);
  put(rect.row, rect.col, std::u32string(1, chars.top_left) + line + chars.top_right, role, fg, bg);
  put(rect.bottom() - 1, rect.col,
      std::u32string(1, chars.bottom_left) + line + chars.bottom_right, role, fg, bg);
  for (int r = rect.row + 1; r < rect.bottom() - 1; ++r) {
    put(r, rect.col, std::u32string(1, chars.vertical), role, fg, bg);
    put(r, rect.right() - 1, std::u32string(1, chars.vertical), role, fg, bg);
  }
}

std::string CellGrid::row_text(int row) const {
  std::u32string line;
  for (int c = 0; c < cols_; ++c) {
    // Skips cells holding 0, so a wide character appears once in the line.
    char32_t ch = at(row, c).ch;
    if (ch != 0) line += ch;
  }
  return encode_utf8(line);
}

std::string CellGrid::text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string line = row_text(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace kavel
