// Numbers as people read them in messages and dialogs: decimal, grouped in
// threes with commas, right-aligned in a blank-filled field.
#pragma once

#include <cstdint>

namespace kavel {

// Writes `value` right-aligned into the first `width` - 1 bytes of `buffer`,
// blank-filled, with "," between groups of three digits, and a NUL at
// position `width` - 1. Digits that do not fit are dropped on the left; 0
// leaves the field blank. `buffer` holds at least `width` bytes; a width of
// 0 writes nothing. Returns `buffer`.
char* format_grouped_number(uint32_t value, char* buffer, uint16_t width);

}  // namespace kavel
