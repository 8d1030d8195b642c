#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/time_moment.h"

// Date arithmetic in the library's calendar (the one time_moment_to_seconds
// counts in). Pure functions, safe from any thread.

constexpr std::int64_t seconds_per_day = 86400;

// The moment the given number of seconds (0 or more) after a valid moment;
// the microseconds stay as they are.
time_moment_record add_seconds (const time_moment_record &from, std::int64_t seconds);

// Seconds from a to b (negative when b is earlier); both valid.
std::int64_t seconds_between (const time_moment_record &a, const time_moment_record &b);

// Where a run of steps that has lasted `elapsed_days` ends, in whole seconds
// from the start (rounded to the nearest): the dates a model's steps reach.
inline std::int64_t elapsed_seconds (double elapsed_days)
{
  return std::llround (elapsed_days * seconds_per_day);
}
