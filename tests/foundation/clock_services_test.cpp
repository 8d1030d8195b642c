/*
 * Tests the clock helpers: a wall clock in microseconds counted from 1601, timeout timers that are
 * created, restarted and disarmed, the text of the current time, and the local time conversion.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>

#include "foundation/clock_services.h"

TEST (clock_services, wall_clock_counts_from_1601)
{
  std::int64_t unix_seconds = std::time (nullptr);
  // 11644473600 is the number of seconds from 1601 to 1970; the check allows 2 s for the calls to
  // straddle a second.
  std::int64_t seconds = now_microseconds () / 1000000 - 11644473600LL;
  EXPECT_LE (std::abs (seconds - unix_seconds), 2);
}

TEST (clock_services, timeout_runs_out_after_its_duration)
{
  std::unique_ptr<timeout_timer> timer;
  // The timeout is given in seconds and stored in microseconds.
  create_timeout (timer, 5);
  ASSERT_TRUE (timer);
  EXPECT_EQ (timer->duration_us, 5000000);
  EXPECT_EQ (timeout_seconds (*timer), 5);
  EXPECT_TRUE (timer->armed);
  // Never started: already over.
  EXPECT_TRUE (timeout_expired (*timer));

  // The restart stores the current time as start_us and returns it.
  std::int64_t start = timeout_restart (*timer);
  EXPECT_EQ (start, timer->start_us);
  EXPECT_FALSE (timeout_expired (*timer));
  // Pretend the start lies 4 s, then 5 s back.
  timer->start_us = start - 4000000;
  EXPECT_FALSE (timeout_expired (*timer));
  // Exactly 5 s back counts as expired, so the end of the duration is included.
  timer->start_us = start - 5000000;
  EXPECT_TRUE (timeout_expired (*timer));

  // A disarmed timer never expires.
  timer->armed = false;
  EXPECT_FALSE (timeout_expired (*timer));
}

TEST (clock_services, long_timeouts_are_computed_in_64_bits)
{
  std::unique_ptr<timeout_timer> timer;
  create_timeout (timer, 3000);
  // 3000 s is 3,000,000,000 µs, more than a 32-bit int can hold.
  EXPECT_EQ (timer->duration_us, 3000000000LL);
  EXPECT_EQ (timeout_seconds (*timer), 3000);
}

TEST (clock_services, current_time_text_has_the_classic_form)
{
  std::string text = current_time_text ();
  // This is the 25-character ctime form, e.g. "Sat Jan  1 12:00:00 2000\n".
  ASSERT_EQ (text.size (), 25u) << text;
  EXPECT_EQ (text.back (), '\n');
  for (size_t blank : {3u, 7u, 10u, 19u})
    EXPECT_EQ (text[blank], ' ') << text;
  EXPECT_EQ (text[13], ':');
  EXPECT_EQ (text[16], ':');
  for (size_t digit : {20u, 21u, 22u, 23u})
    EXPECT_TRUE (std::isdigit (static_cast<unsigned char> (text[digit]))) << text;
}

TEST (clock_services, local_time_of_fills_and_returns_the_output)
{
  std::time_t noon_2000 = 946728000;  // 1 January 2000, 12:00 UTC
  std::tm out {};
  EXPECT_EQ (local_time_of (&noon_2000, &out), &out);
  // In every time zone this is still January 2000.
  EXPECT_EQ (out.tm_year, 100);
  EXPECT_EQ (out.tm_mon, 0);
}
