// The clock text. See elapsed_time.h.
#include "dialogs/elapsed_time.h"

#include <cstdio>

namespace kavel {

// % 100 keeps minutes and seconds to two digits; hours print in full, and even ten digits of them
// fit the 32 bytes.
std::string format_elapsed_time(uint32_t hours, uint32_t minutes, uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, minutes % 100, seconds % 100);
  return text;
}

void ElapsedTime::tick() {
  if (++seconds <= 59) return;
  seconds = 0;
  if (++minutes <= 59) return;
  minutes = 0;
  ++hours;
}

}  // namespace kavel
