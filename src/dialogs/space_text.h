// Amounts of space as the destination dialog shows them: a number of nine
// positions, right-aligned and grouped by ",", then a blank and the unit,
// twelve characters in all, so that the figures of the drive list and the
// required size line up in a monospaced font.
//
// Nine positions hold up to 9,999,999. A larger amount is not cut: it is
// shown in the smallest of MB, GB, TB, PB and EB in which it fits, divided
// by 1024 for each step and truncated like the KB figure itself (12,345,678
// KB reads "   12,056 MB"). KB figures are 64-bit, so 4 TB and more are
// shown as they are. Zero reads "0" rather than a blank field.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

// The amount `kilobytes` as twelve characters ("    4,883 KB").
std::string format_kilobytes(uint64_t kilobytes);

// Bytes in whole KB, rounded up (1 byte is 1 KB, 1025 bytes 2 KB), without
// overflow.
uint64_t kilobytes_rounded_up(uint64_t bytes);

}  // namespace kavel
