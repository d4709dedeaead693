// UTF-8, cell widths and word wrapping. See terminal_text.h.
#include "ui/terminal/terminal_text.h"

#include <algorithm>

namespace kavel {

namespace {

// U+FFFD, the Unicode replacement character.
constexpr char32_t kReplacement = 0xFFFD;

// Ranges of characters that take two cells (East Asian wide and full width).
bool is_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Zero cells for C0 controls, DEL and C1 controls, combining diacritical marks, the zero-width
// characters U+200B–U+200F and variation selectors.
bool is_zero_width(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x0300 && c <= 0x036F) ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F);
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte's high bits. For example, 0xC3 >> 5 is 6, which gives 2.
    // A continuation byte (10xxxxxx) or a byte from 0xF8 up gives 0.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                 : (lead >> 3) == 0x1E ? 4 : 0;
    // A bad lead byte, or a sequence cut short by the end of the text, costs exactly one byte, so
    // the next byte gets a fresh start.
    if (length == 0 || i + length > text.size()) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      // For example, C3 A9 gives c = 0x03 and then (0x03 << 6) | 0x29 = 0xE9, which is é.
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, the overlong C0 80 decodes to 0, which is below 0x80. Only one byte is
    // consumed, so the 80 then becomes a second U+FFFD.
    if (!valid || c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += kReplacement;
      ++i;
      continue;
    }
    out += c;
    i += length;
  }
  return out;
}

// Picks 1 to 4 bytes by the value's range and does not check the value.
std::string encode_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

int char_width(char32_t c) {
  if (is_zero_width(c)) return 0;
  return is_wide(c) ? 2 : 1;
}

int text_width(std::u32string_view text) {
  int width = 0;
  for (char32_t c : text) width += char_width(c);
  return width;
}

std::vector<std::u32string> wrap_text(std::u32string_view text, int width) {
  std::vector<std::u32string> lines;
  // Clamping the width to 1 keeps each pass taking at least one character.
  if (width < 1) width = 1;
  size_t start = 0;
  // The test is <=, so a text ending in a line feed gets a final empty line, and an empty text
  // gives one empty line.
  while (start <= text.size()) {
    size_t end = text.find(U'\n', start);
    if (end == std::u32string_view::npos) end = text.size();
    std::u32string_view paragraph = text.substr(start, end - start);
    if (paragraph.empty()) lines.emplace_back();
    while (!paragraph.empty()) {
      // Take as many characters as fit, then step back to the last blank.
      size_t fit = 0;
      int used = 0;
      while (fit < paragraph.size() && used + char_width(paragraph[fit]) <= width) {
        used += char_width(paragraph[fit]);
        ++fit;
      }
      size_t cut = fit;
      if (fit < paragraph.size()) {
        // The search includes position fit, so a blank just past the last fitting character is a
        // break. For width 5, "hello world" gives fit 5 and blank 5, so "hello" and then "world".
        size_t blank = paragraph.substr(0, fit + 1).find_last_of(U' ');
        // A blank at position 0 is not used, since cutting there would give an empty line.
        if (blank != std::u32string_view::npos && blank > 0) cut = blank;
        // Reached only when fit is 0, that is, when the first character is wider than the line.
        // For example, 漢 at width 1 still takes one character and so overflows to two cells.
        if (cut == 0) cut = std::max<size_t>(fit, 1);
      }
      std::u32string line(paragraph.substr(0, cut));
      while (!line.empty() && line.back() == U' ') line.pop_back();
      lines.push_back(std::move(line));
      paragraph.remove_prefix(cut);
      while (!paragraph.empty() && paragraph.front() == U' ') paragraph.remove_prefix(1);
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

// Every tilde that has a character after it is dropped, but only the first mnemonic index is kept.
// A final tilde stays as text, and "~~" gives "~" with index 0. The index counts characters, not
// bytes.
MnemonicText parse_mnemonic(std::string_view text) {
  MnemonicText out;
  std::u32string decoded = decode_utf8(text);
  for (size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == U'~' && i + 1 < decoded.size()) {
      if (out.mnemonic < 0) out.mnemonic = static_cast<int>(out.text.size());
      out.text += decoded[++i];
      continue;
    }
    out.text += decoded[i];
  }
  return out;
}

}  // namespace kavel
