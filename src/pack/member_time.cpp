// Member date and time texts (see member_time.h).
#include "pack/member_time.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kavel::pack {

namespace {

// The years a member header can hold; a time outside them is clamped to the first or last moment
// of the range instead of being refused.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;

// Each field is zero-padded to a fixed width. For example, 3, 7, 2024, 9, 5, 4 gives "03/07/2024"
// and "09:05.04". Each buffer has room for three full ints and separators, so snprintf never cuts
// a field.
MemberTime format_fields(int month, int day, int year, int hours, int minutes, int seconds) {
  char date[40];
  char time[40];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", month, day, year);
  std::snprintf(time, sizeof time, "%02d:%02d.%02d", hours, minutes, seconds);
  return MemberTime{date, time};
}

}  // namespace

MemberTime member_time_of(time_t when) {
  struct tm local {};
  // A time that localtime_r cannot convert falls back to the earliest time the format holds.
  if (localtime_r(&when, &local) == nullptr) return format_fields(1, 1, kFirstYear, 0, 0, 0);
  const int year = local.tm_year + 1900;
  if (year < kFirstYear) return format_fields(1, 1, kFirstYear, 0, 0, 0);
  // Below, `& ~1` rounds an odd second down, so 37 becomes 36.
  if (year > kLastYear) return format_fields(12, 31, kLastYear, 23, 59, 58);
  // The format keeps seconds in units of two; a leap second (60) would
  // not fit and becomes 58.
  const int seconds = local.tm_sec > 59 ? 58 : local.tm_sec & ~1;
  return format_fields(local.tm_mon + 1, local.tm_mday, year, local.tm_hour, local.tm_min, seconds);
}

// The first character must be a digit. This refuses a leading sign or space, which strtoll would
// accept. Trailing text, overflow (errno set) and negatives also fail. So "1700000000" passes,
// while "+5" and "12s" do not.
bool read_source_date_epoch(std::optional<time_t>& epoch, std::string& error) {
  // `epoch` is cleared first, so a caller never keeps a value from an earlier call, even on
  // failure.
  epoch.reset();
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return true;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < 0 || *text < '0' || *text > '9') {
    error = std::string("SOURCE_DATE_EPOCH is not a number of seconds: ") + text;
    return false;
  }
  epoch = time_t(value);
  return true;
}

}  // namespace kavel::pack
