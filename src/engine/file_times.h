// Dates and times of unpacked files. The member entry stores them as local
// time texts, "MM/DD/YYYY" and "HH:MM.SS", with seconds in units of two.
#pragma once

#include <ctime>

namespace kavel {

// The moment a member's date and time texts name, in local time, each
// number cut to the width of the packed date and time fields (seconds to
// units of two). Each number is read as atoi reads it at positions 0, 3, 6.
time_t member_time(const char* date_text, const char* time_text);

}  // namespace kavel
