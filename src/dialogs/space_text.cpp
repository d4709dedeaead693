// Formatting amounts of space. See space_text.h.
#include "dialogs/space_text.h"

#include <iterator>

#include "dialogs/format_grouped_number.h"

namespace kavel {

namespace {

// The largest number the nine positions hold.
constexpr uint64_t kLargestShown = 9'999'999;
// Field width of format_grouped_number: nine positions and the NUL.
constexpr uint16_t kFieldWidth = 10;

}  // namespace

std::string format_kilobytes(uint64_t kilobytes) {
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  uint64_t amount = kilobytes;
  size_t unit = 0;
  // 2^64 KB is 16,384 EB, so EB always fits.
  while (amount > kLargestShown && unit + 1 < std::size(kUnits)) {
    amount /= 1024;
    ++unit;
  }
  char field[kFieldWidth];
  format_grouped_number(static_cast<uint32_t>(amount), field, kFieldWidth);
  // format_grouped_number leaves a zero blank; an empty disk says so.
  if (amount == 0) field[kFieldWidth - 2] = '0';
  return std::string(field) + " " + kUnits[unit];
}

uint64_t kilobytes_rounded_up(uint64_t bytes) { return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0); }

}  // namespace kavel
