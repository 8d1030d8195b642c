/*
 * Converts between calendar records and second counts through time_moment_to_seconds, finding a
 * record's year and month by stepping over month starts.
 */
#include "stand_in/calendar.h"

namespace
{

std::int64_t seconds_of (const time_moment_record &moment)
{
  return time_moment_to_seconds (moment).first;
}

// The first moment of the given stored year and month.
std::int64_t month_start (std::int32_t year, std::int32_t month)
{
  time_moment_record start;
  start.year = year;
  start.month = month;
  return seconds_of (start);
}

}

time_moment_record add_seconds (const time_moment_record &from, std::int64_t seconds)
{
  std::int64_t target = seconds_of (from) + seconds;
  time_moment_record result;
  result.microseconds = from.microseconds;
  result.year = from.year;
  // Years only move forward from the start, which works because seconds is not negative.
  while (month_start (result.year + 1, 0) <= target)
    result.year++;
  result.month = 11;
  while (month_start (result.year, result.month) > target)
    result.month--;
  std::int64_t rest = target - month_start (result.year, result.month);
  // For example, 90061 seconds after the month start gives day 1 with 3661 left, which makes hour
  // 1, minute 1, second 1.
  result.day = static_cast<std::int32_t> (rest / seconds_per_day);
  rest %= seconds_per_day;
  result.hour = static_cast<std::int32_t> (rest / 3600);
  result.minute = static_cast<std::int32_t> (rest % 3600 / 60);
  result.second = static_cast<std::int32_t> (rest % 60);
  return result;
}

std::int64_t seconds_between (const time_moment_record &a, const time_moment_record &b)
{
  return seconds_of (b) - seconds_of (a);
}
