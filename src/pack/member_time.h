// File times as a member entry header stores them: a "MM/DD/YYYY" date and
// an "HH:MM.SS" time in local time, with even seconds, in the years
// 1980-2107 the format can hold. Also the SOURCE_DATE_EPOCH rule that lets
// a build pin every later time for reproducible output.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "pack/pack_records.h"

namespace kavel::pack {

// The texts for `when`, in the local time zone. Times before 1980 become
// 01/01/1980 00:00.00 and times after 2107 become 12/31/2107 23:59.58.
MemberTime member_time_of(time_t when);

// Reads SOURCE_DATE_EPOCH. Returns true and leaves `epoch` empty when the
// variable is unset or empty; returns false with `error` set when it is not
// a non-negative decimal number of seconds.
bool read_source_date_epoch(std::optional<time_t>& epoch, std::string& error);

// The time a member gets: its own, or the epoch when that is earlier.
inline time_t clamp_to_epoch(time_t mtime, const std::optional<time_t>& epoch) {
  return epoch && mtime > *epoch ? *epoch : mtime;
}

}  // namespace kavel::pack
