/*
 * Checks that moments keep their fields, which error id is_valid gives for each bad field, and
 * that copies, assignments and comparisons behave.
 */
#include <gtest/gtest.h>

#include "Orvapi.h"

TEST (Orvapi_time_moment_t, fields_round_trip_through_the_offsets)
{
  Orvapi_time_moment_t moment (2021, JUN, 15);
  EXPECT_EQ (moment.get_year (), 2021);
  EXPECT_EQ (moment.get_month (), JUN);
  EXPECT_EQ (moment.get_day (), 15);
  EXPECT_EQ (moment.get_hour (), 0);
  moment.set_hour (10);
  moment.set_minute (20);
  moment.set_second (30);
  EXPECT_EQ (moment.get_hour (), 10);
  EXPECT_EQ (moment.get_minute (), 20);
  EXPECT_EQ (moment.get_second (), 30);
  EXPECT_TRUE (moment.is_valid ().ok ());

  // A default moment is 1900, January, day 1, and it is valid.
  Orvapi_time_moment_t zero;
  EXPECT_EQ (zero.get_year (), 1900);
  EXPECT_EQ (zero.get_month (), JAN);
  EXPECT_EQ (zero.get_day (), 1);
  EXPECT_TRUE (zero.is_valid ().ok ());
}

TEST (Orvapi_time_moment_t, placeholder_of_year_0_month_13_day_0_is_refused)
{
  Orvapi_time_moment_t placeholder (0, static_cast<Orvapi_month_t> (13), 0);
  // The id changes as each field is fixed: 87 with year 0, 88 while the month is 13 or 0, and 89
  // once only the day is wrong.
  EXPECT_EQ (placeholder.is_valid ().id (), 87);
  EXPECT_EQ (placeholder.get_month (), 13);
  placeholder.set_year (2000);
  EXPECT_EQ (placeholder.is_valid ().id (), 88);
  placeholder.set_month (static_cast<Orvapi_month_t> (0));
  EXPECT_EQ (placeholder.is_valid ().id (), 88);
  placeholder.set_month (FEB);
  EXPECT_EQ (placeholder.is_valid ().id (), 89);
  EXPECT_STREQ (placeholder.is_valid ().description (),
                "Wrong number of days in month specified");
}

TEST (Orvapi_time_moment_t, copies_and_comparisons)
{
  Orvapi_time_moment_t a (2024, FEB, 29);
  Orvapi_time_moment_t b (a);
  // Changing the copy's day must leave the original's day alone.
  b.set_day (28);
  EXPECT_EQ (a.get_day (), 29);
  EXPECT_TRUE (b < a);
  EXPECT_TRUE (a > b);
  EXPECT_TRUE (a != b);
  EXPECT_TRUE (b <= a);
  EXPECT_TRUE (a >= b);

  b = a;
  EXPECT_TRUE (a == b);
  Orvapi_time_moment_t &alias = a;
  a = alias;
  EXPECT_EQ (a.get_day (), 29);

  Orvapi_time_moment_t invalid (2023, FEB, 29);
  // An invalid moment compares false under every operator, even against itself.
  EXPECT_FALSE (invalid == invalid);
  EXPECT_FALSE (invalid != invalid);
  EXPECT_FALSE (invalid <= invalid);
  EXPECT_FALSE (a < invalid);
}
