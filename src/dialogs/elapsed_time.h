// The progress dialog's clock text: hours, minutes and seconds, each in two
// digits, joined by ":" ("00:01:00"). An operation that runs 100 hours or
// more shows all the digits of its hours ("100:00:00"), never a wrong time.
#pragma once

#include <cstdint>
#include <string>

namespace kavel {

// "HH:MM:SS" for the counters; minutes and seconds are 0 to 59.
std::string format_elapsed_time(uint32_t hours, uint32_t minutes, uint32_t seconds);

// The clock of the progress dialog: counts its one-second timer ticks.
struct ElapsedTime {
  uint32_t hours = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;

  // One second more.
  void tick();
  std::string text() const { return format_elapsed_time(hours, minutes, seconds); }
};

}  // namespace kavel
