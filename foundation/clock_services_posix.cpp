#include "foundation/clock_services.h"

#include <time.h>

namespace
{

// Seconds from 1 January 1601 to 1 January 1970.
constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
// "Www Mmm dd hh:mm:ss yyyy\n" and the NUL.
constexpr size_t time_text_size = 26;

std::int64_t clock_microseconds (clockid_t clock)
{
  timespec now {};
  clock_gettime (clock, &now);
  return std::int64_t (now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}

std::int64_t now_microseconds ()
{
  return clock_microseconds (CLOCK_REALTIME) + seconds_1601_to_1970 * 1000000;
}

std::int64_t monotonic_microseconds ()
{
  return clock_microseconds (CLOCK_MONOTONIC);
}

void create_timeout (std::unique_ptr<timeout_timer> &slot, int seconds)
{
  slot = std::make_unique<timeout_timer> ();
  slot->duration_us = std::int64_t (seconds) * 1000000;
}

std::int64_t timeout_restart (timeout_timer &timer)
{
  timer.start_us = monotonic_microseconds ();
  return timer.start_us;
}

std::int64_t timeout_seconds (const timeout_timer &timer)
{
  return timer.duration_us / 1000000;
}

bool timeout_expired (const timeout_timer &timer)
{
  if (!timer.armed)
    return false;
  // The monotonic clock counts from boot, so "elapsed since 0" would depend
  // on the machine's uptime: a time-out never started is simply over.
  if (timer.start_us == 0)
    return true;
  return timer.duration_us - (monotonic_microseconds () - timer.start_us) <= 0;
}

std::tm *local_time_of (const std::time_t *time, std::tm *out)
{
  localtime_r (time, out);
  return out;
}

std::string current_time_text ()
{
  std::time_t now = std::time (nullptr);
  std::tm local {};
  char text[time_text_size] = {};
  // asctime's names are always English, whatever locale the host set.
  if (!asctime_r (local_time_of (&now, &local), text))
    return std::string ();
  return text;
}
