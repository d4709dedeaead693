// Text for the terminal: UTF-8 that may be invalid, cell widths, wrapping.
#include <gtest/gtest.h>

#include "ui/terminal/terminal_grid.h"
#include "ui/terminal/terminal_text.h"

namespace kavel::testing {
namespace {

TEST(TerminalText, InvalidUtf8ShowsAsReplacementCharacters) {
  // A valid two-byte sequence decodes to its one character.
  EXPECT_EQ(decode_utf8("a\xC3\xA9z"), U"a\u00E9z");
  EXPECT_EQ(decode_utf8("a\xE9z"), U"a\uFFFDz") << "a Latin-1 byte";
  // Every byte of an invalid sequence becomes its own replacement character, so the count of
  // U+FFFD matches the bytes.
  EXPECT_EQ(decode_utf8("\xC0\xAF"), U"\uFFFD\uFFFD") << "an overlong slash";
  EXPECT_EQ(decode_utf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD") << "a surrogate";
  EXPECT_EQ(decode_utf8("\xE2\x94"), U"\uFFFD\uFFFD") << "cut short";
  // Valid multi-byte text survives a decode and encode round trip byte for byte.
  EXPECT_EQ(encode_utf8(decode_utf8("/home/\xE6\x97\xA5\xE6\x9C\xAC")), "/home/\xE6\x97\xA5\xE6\x9C\xAC");
  // Each of the two wide characters takes 2 cells: 2 + 2 + 1 + 1 = 6.
  EXPECT_EQ(text_width(U"\u65E5\u672Cab"), 6);
}

TEST(TerminalText, WrapsAtBlanksAndLineFeeds) {
  struct Case {
    std::u32string text;
    int width;
    std::vector<std::u32string> lines;
  } cases[] = {
      {U"one two three", 7, {U"one two", U"three"}},
      {U"one two three", 8, {U"one two", U"three"}},
      {U"Unpacked.\n\nRun again.", 20, {U"Unpacked.", U"", U"Run again."}},
      {U"/a/very/long/path/without/blanks", 10, {U"/a/very/lo", U"ng/path/wi", U"thout/blan", U"ks"}},
      {U"two  blanks", 4, {U"two", U"blan", U"ks"}},
  };
  // A word longer than the width is cut every width characters; a run of blanks at a break is
  // dropped rather than starting the next line.
  for (const Case& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << encode_utf8(c.text);
}

TEST(TerminalText, MnemonicIsTheLetterAfterTheTilde) {
  MnemonicText about = parse_mnemonic("~About");
  EXPECT_EQ(about.text, U"About");
  EXPECT_EQ(about.mnemonic, 0);
  // The index is into the text with the tilde removed: "Save as" has "a" at 5.
  EXPECT_EQ(parse_mnemonic("Save ~as").mnemonic, 5);
  EXPECT_EQ(parse_mnemonic("Plain").mnemonic, -1);
}

// Control characters that reach the screen anyway take no cell: nothing of
// an escape sequence is handed to the terminal.
TEST(TerminalText, ControlCharactersNeverReachACell) {
  CellGrid grid(3, 40);
  grid.fill(grid.bounds(), CellRole::Dialog, CLR_BLACK, CLR_PALEGRAY);
  const std::string hostile = "a\x1b[2J\x1b]0;t\x07\xc2\x9b" "31mb\x7f\r\x08" "c";
  // put returns the column after the last cell it wrote, so end counts only the characters that
  // took a cell.
  const int end = grid.put(1, 0, decode_utf8(hostile), CellRole::Dialog, CLR_BLACK, CLR_PALEGRAY);
  // Escape, bell, the two-byte C1 character, delete, carriage return and backspace are dropped;
  // the 13 printable characters are kept.
  EXPECT_EQ(grid.row_text(1).substr(0, size_t(end)), "a[2J]0;t31mbc");
  for (int r = 0; r < grid.rows(); ++r) {
    for (int c = 0; c < grid.cols(); ++c) {
      const char32_t ch = grid.at(r, c).ch;
      // Checks every cell, including the ones put left untouched, for C0 controls, delete and the
      // C1 range.
      EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << r << "," << c;
    }
  }
}

}  // namespace
}  // namespace kavel::testing
