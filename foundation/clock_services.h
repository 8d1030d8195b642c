#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

// The common library's clock services. All functions are thread-safe; a
// timeout_timer belongs to one owner at a time.

// Wall-clock time in microseconds since 1 January 1601 (UTC).
std::int64_t now_microseconds ();

// Microseconds on the monotonic clock: for measuring durations, unaffected
// by changes of the wall-clock time.
std::int64_t monotonic_microseconds ();

// A restartable time-out on the monotonic clock.
struct timeout_timer
{
  std::int64_t duration_us = 0;
  // When the time-out was last (re)started; 0 until then.
  std::int64_t start_us = 0;
  // An unarmed time-out never expires.
  bool armed = true;
};

// Stores a new armed timer of the given seconds (not started) in `slot`.
void create_timeout (std::unique_ptr<timeout_timer> &slot, int seconds);
// Starts the time-out now; returns the start time.
std::int64_t timeout_restart (timeout_timer &timer);
// The time-out's length in whole seconds.
std::int64_t timeout_seconds (const timeout_timer &timer);
// Whether an armed time-out has run out; one never started has.
bool timeout_expired (const timeout_timer &timer);

// The local broken-down time of `time`, written to `out`, which is returned.
std::tm *local_time_of (const std::time_t *time, std::tm *out);

// The local time as "Www Mmm dd hh:mm:ss yyyy" followed by a line feed.
std::string current_time_text ();
