// Text as a terminal shows it: UTF-8 decoded into characters, each one or two
// cells wide, and word wrapping for static texts and message boxes. Bytes
// that are not valid UTF-8 (a path from another locale) show as '?', never
// as garbage, and nothing here depends on the process's locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

// Decodes UTF-8; each invalid byte becomes U+FFFD.
std::u32string decode_utf8(std::string_view text);
// Encodes characters as UTF-8.
std::string encode_utf8(std::u32string_view text);

// Cells a character takes: 2 for wide East Asian characters, 0 for
// combining marks and controls, else 1.
int char_width(char32_t c);
// Cells a text takes.
int text_width(std::u32string_view text);

// Splits `text` into lines of at most `width` cells: at line feeds, then at
// blanks; a word longer than a line is cut. Blanks at a break are dropped.
std::vector<std::u32string> wrap_text(std::u32string_view text, int width);

// A menu text with its mnemonic: "~About" gives "About" and index 0 (the
// character after the tilde); -1 when there is none.
struct MnemonicText {
  std::u32string text;
  int mnemonic = -1;
};
MnemonicText parse_mnemonic(std::string_view text);

}  // namespace kavel
