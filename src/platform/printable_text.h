// Text that came from a packed file (member names, the product's
// description, the setup program and its arguments) is outside input: an
// escape sequence in it could move the cursor, retitle the terminal or hide
// what is printed after it. Wherever such text is shown, it goes through
// printable_text first, which spells out every control character.
#pragma once

#include <string>
#include <string_view>

namespace kavel {

// `text` with each control character written out: C0 and DEL as "\xNN"
// (a line feed, tab and carriage return as "\n", "\t", "\r"), C1 characters
// encoded in UTF-8 as "\u0085" and the like, and every byte that is not
// part of valid UTF-8 as "\xNN" (a lone 0x9B is a control sequence
// introducer to an 8-bit terminal). Everything else, valid UTF-8 beyond
// ASCII included, is kept as it is.
std::string printable_text(std::string_view text);

}  // namespace kavel
