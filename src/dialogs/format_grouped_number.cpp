// Grouped decimal numbers. See format_grouped_number.h.
#include "dialogs/format_grouped_number.h"

#include <cstring>

namespace kavel {

char* format_grouped_number(uint32_t value, char* buffer, uint16_t width) {
  if (width == 0) return buffer;
  std::memset(buffer, ' ', width);
  buffer[width - 1] = '\0';
  int at = int(width) - 2;  // next position to fill, moving leftwards
  int digits = 0;
  while (value != 0 && at >= 0) {
    if (digits > 0 && digits % 3 == 0) {
      buffer[at--] = ',';
      if (at < 0) break;
    }
    buffer[at--] = char('0' + value % 10);
    value /= 10;
    ++digits;
  }
  return buffer;
}

}  // namespace kavel
