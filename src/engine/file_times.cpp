// Member dates and times. See file_times.h.
#include "engine/file_times.h"

#include <cstdlib>
#include <cstring>

namespace kavel {

namespace {

// The decimal number at `position` of a text, read as atoi reads it; a text
// shorter than the position gives 0.
int number_at(const char* text, size_t position) {
  if (strnlen(text, position + 1) <= position) return 0;
  return std::atoi(text + position);
}

}  // namespace

time_t member_time(const char* date_text, const char* time_text) {
  // The packed fields are bit fields (day 5 bits, month 4, years since 1980
  // 7; hours 5, minutes 6, seconds in units of two 5): a number is cut to
  // its field's width as the format keeps it.
  const unsigned month = unsigned(number_at(date_text, 0)) & 15u;
  const unsigned day = unsigned(number_at(date_text, 3)) & 31u;
  const unsigned years = unsigned(number_at(date_text, 6) - 1980) & 127u;
  const unsigned hours = unsigned(number_at(time_text, 0)) & 31u;
  const unsigned minutes = unsigned(number_at(time_text, 3)) & 63u;
  const unsigned seconds = (unsigned(number_at(time_text, 6)) / 2u & 31u) * 2u;

  struct tm local;
  std::memset(&local, 0, sizeof local);
  local.tm_year = int(1980 + years) - 1900;
  local.tm_mon = int(month) - 1;
  local.tm_mday = int(day);
  local.tm_hour = int(hours);
  local.tm_min = int(minutes);
  local.tm_sec = int(seconds);
  local.tm_isdst = -1;  // whatever daylight saving time held on that day
  return mktime(&local);
}

}  // namespace kavel
