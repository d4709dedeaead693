// Spelling out control characters. See printable_text.h.
#include "platform/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace kavel {

namespace {

void append_hex(std::string& out, const char* prefix, unsigned value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%s%0*x", prefix, digits, value);
  out += text;
}

// The length of the valid UTF-8 sequence of two or more bytes at `at`,
// or 0.
size_t multibyte_length(std::string_view text, size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  // Lead bytes 110xxxxx, 1110xxxx and 11110xxx give 2, 3 and 4; a continuation byte or F8 to FF
  // gives 0.
  const size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // Keeps the lead's payload bits: for length 3, 0x7F >> 3 is 0x0F, the low four bits of 1110xxxx.
  uint32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 decodes to 0, under 0x80), code points past U+10FFFF and
  // surrogates.
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      append_hex(out, "\\x", byte, 2);
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else if (const size_t length = multibyte_length(text, i); length == 0) {
      append_hex(out, "\\x", byte, 2);
    } else {
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
      const auto second = static_cast<uint8_t>(text[i + 1]);
      if (byte == 0xC2 && second < 0xA0) {
        append_hex(out, "\\u", second, 4);
      } else {
        out.append(text.substr(i, length));
      }
      i += length;
      continue;
    }
    ++i;
  }
  return out;
}

}  // namespace kavel
