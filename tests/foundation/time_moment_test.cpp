/*
 * Tests orvn_api_time_moment_p, which owns a time_moment_record, and the count of seconds from the
 * start of 1900 that is derived from that record. Validation reports the first failing field as a
 * code: 87 for the year, then 88 to 92 for month, day, hour, minute and second. Comparisons are
 * false whenever either moment is invalid, and copies get records of their own.
 */
#include <gtest/gtest.h>

#include <climits>

#include "foundation/time_moment.h"

namespace
{

struct moment_case
{
  int year, month, day, hour, minute, second;
  int code;
};

// Each case fails the named check and every later one, so that only the
// order of the checks decides the code.
const moment_case validation_cases[] = {
  {1900, 1, 1, 0, 0, 0, 0},
  {1, 1, 1, 0, 0, 0, 0},
  {9999, 12, 31, 23, 59, 59, 0},
  {0, 13, 0, 24, 60, 60, 87},
  {10000, 1, 1, 0, 0, 0, 87},
  {2000, 0, 0, 24, 60, 60, 88},
  {2000, 13, 1, 0, 0, 0, 88},
  {2000, 4, 31, 24, 60, 60, 89},
  {2000, 1, 0, 0, 0, 0, 89},
  {2000, 1, 32, 0, 0, 0, 89},
  {1900, 2, 29, 0, 0, 0, 89},
  {2023, 2, 29, 0, 0, 0, 89},
  {2024, 2, 29, 0, 0, 0, 0},
  {2100, 2, 29, 0, 0, 0, 0},
  {2000, 2, 29, 24, 60, 60, 90},
  {2000, 2, 1, -1, 0, 0, 90},
  {2000, 2, 1, 23, 60, 60, 91},
  {2000, 2, 1, 23, -1, 0, 91},
  {2000, 2, 1, 23, 59, 60, 92},
  {2000, 2, 1, 23, 59, -1, 92},
  {INT_MIN, INT_MIN, INT_MIN, 0, 0, 0, 87},
  {2000, INT_MIN, 1, 0, 0, 0, 88},
  {2000, 1, INT_MIN, 0, 0, 0, 89},
};

// The constructor takes only the date, so the time fields are written through record() afterwards.
orvn_api_time_moment_p make_moment (int year, int month, int day, int hour = 0, int minute = 0,
                                    int second = 0)
{
  orvn_api_time_moment_p moment (year, month, day);
  moment.record ().hour = hour;
  moment.record ().minute = minute;
  moment.record ().second = second;
  return moment;
}

// Only the whole seconds are kept from the pair that time_moment_to_seconds returns; its second
// member holds the microseconds.
std::int64_t seconds_of (int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
  return time_moment_to_seconds (make_moment (year, month, day, hour, minute, second).record ())
    .first;
}

}

TEST (time_moment, validation_takes_the_first_failing_check)
{
  for (const moment_case &c : validation_cases)
    {
      SCOPED_TRACE (testing::Message () << c.year << "-" << c.month << "-" << c.day << " "
                                        << c.hour << ":" << c.minute << ":" << c.second);
      orvn_api_time_moment_p moment = make_moment (c.year, c.month, c.day, c.hour, c.minute,
                                                   c.second);
      // Only the code is expected; the error carries no text.
      rmt_error_t result = moment.is_valid ();
      EXPECT_EQ (result.code, c.code);
      EXPECT_EQ (result.text, nullptr);
    }
}

TEST (time_moment, seconds_since_1900)
{
  // A default record counts as 0 seconds, the start of the count.
  EXPECT_EQ (time_moment_to_seconds (time_moment_record ()).first, 0);
  // 365 days × 86400 = 31536000, so 1900 is counted as a common year.
  EXPECT_EQ (seconds_of (1901, 1, 1), 31536000);
  // A two-day gap across the end of February marks a leap year, and a one-day gap a common one.
  EXPECT_EQ (seconds_of (2000, 3, 1) - seconds_of (2000, 2, 28), 2 * 86400);
  EXPECT_EQ (seconds_of (1901, 3, 1) - seconds_of (1901, 2, 28), 86400);
  EXPECT_EQ (seconds_of (1900, 3, 1) - seconds_of (1900, 2, 28), 86400);
  EXPECT_EQ (seconds_of (2100, 3, 1) - seconds_of (2100, 2, 28), 2 * 86400);
  // 1 January 1905: five years, one of them (1904) a leap year.
  EXPECT_EQ (seconds_of (1905, 1, 1), (5 * 365 + 1) * 86400LL);
  // Years before 1900: 1896 is a leap year, 1897 to 1899 are not.
  EXPECT_EQ (seconds_of (1896, 1, 1), -1461 * 86400LL);
  EXPECT_EQ (seconds_of (1899, 1, 1), -365 * 86400LL);
  // Day 2 adds 86400, and the time 1:02:03 adds 3600 + 120 + 3, giving 90123.
  EXPECT_EQ (seconds_of (1900, 1, 2, 1, 2, 3), 86400 + 3600 + 120 + 3);

  time_moment_record with_micro;
  with_micro.microseconds = 123456;
  EXPECT_EQ (time_moment_to_seconds (with_micro).second, 123456);
}

TEST (time_moment, comparisons_need_two_valid_moments)
{
  orvn_api_time_moment_p a = make_moment (2021, 6, 15, 10, 20, 30);
  orvn_api_time_moment_p same = make_moment (2021, 6, 15, 10, 20, 30);
  EXPECT_TRUE (a == same);
  EXPECT_FALSE (a != same);
  EXPECT_TRUE (a <= same);
  EXPECT_TRUE (a >= same);
  EXPECT_FALSE (a < same);
  EXPECT_FALSE (a > same);

  orvn_api_time_moment_p later = make_moment (2021, 6, 15, 10, 20, 31);
  EXPECT_TRUE (a < later);
  EXPECT_TRUE (a != later);
  EXPECT_TRUE (later > a);

  // Microseconds break a tie of seconds.
  orvn_api_time_moment_p micro = a;
  micro.record ().microseconds = 1;
  EXPECT_TRUE (a < micro);
  EXPECT_FALSE (a == micro);

  // 30 February fails validation. Against an invalid moment every operator is false, even != and
  // even when it is compared with itself, so !(a == b) does not give a != b here.
  orvn_api_time_moment_p invalid = make_moment (2021, 2, 30);
  for (const orvn_api_time_moment_p *other : {&a, &invalid})
    {
      EXPECT_FALSE (invalid == *other);
      EXPECT_FALSE (invalid != *other);
      EXPECT_FALSE (invalid < *other);
      EXPECT_FALSE (invalid <= *other);
      EXPECT_FALSE (invalid > *other);
      EXPECT_FALSE (invalid >= *other);
      EXPECT_FALSE (*other != invalid);
    }
}

TEST (time_moment, copies_own_their_record)
{
  orvn_api_time_moment_p a (2020, 5, 17);
  orvn_api_time_moment_p b (a);
  b.set_day (18);
  EXPECT_EQ (a.get_day (), 17);
  EXPECT_EQ (b.get_day (), 18);
  EXPECT_NE (&a.record (), &b.record ());

  // Assignment copies the record's values, and assigning a moment to itself through an alias must
  // keep them.
  a = b;
  EXPECT_EQ (a.get_day (), 18);
  orvn_api_time_moment_p &alias = a;
  a = alias;
  EXPECT_EQ (a.get_year (), 2020);
  EXPECT_EQ (a.get_month (), 5);
  // The record keeps the year as years since 1900 and counts months from 0, while get_year and
  // get_month give calendar values.
  EXPECT_EQ (a.record ().year, 120);
  EXPECT_EQ (a.record ().month, 4);
  EXPECT_EQ (a.record ().day, 17);
}
