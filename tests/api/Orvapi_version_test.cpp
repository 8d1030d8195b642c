/*
 * Checks version ordering through a table of pairs, the text form, copying, and the order of the
 * two fields in memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Orvapi.h"

namespace
{

struct order_case
{
  Orvapi_version_t a;
  Orvapi_version_t b;
  bool less, greater, less_equal, greater_equal, equal;
};

// Each row gives two versions and the expected results of <, >, <=, >= and ==.
const order_case order_cases[] = {
  {{1, 5}, {2, 0}, true, false, true, false, false},
  {{2, 0}, {2, 0}, false, false, true, true, true},
  // Minor numbers compare as numbers, not as decimal fractions.
  {{1, 9}, {1, 10}, true, false, true, false, false},
  {{3, 0}, {2, 99}, false, true, false, true, false},
  {{0, 6}, {0, 5}, false, true, false, true, false},
  {{-1, 0}, {0, -5}, true, false, true, false, false},
};

}

TEST (Orvapi_version_t, comparisons_take_major_first)
{
  for (const order_case &c : order_cases)
    {
      SCOPED_TRACE (testing::Message () << c.a.to_string ().c_str () << " vs "
                                        << c.b.to_string ().c_str ());
      EXPECT_EQ (c.a < c.b, c.less);
      EXPECT_EQ (c.a > c.b, c.greater);
      EXPECT_EQ (c.a <= c.b, c.less_equal);
      EXPECT_EQ (c.a >= c.b, c.greater_equal);
      EXPECT_EQ (c.a == c.b, c.equal);
    }
}

TEST (Orvapi_version_t, text_and_fields)
{
  EXPECT_STREQ (Orvapi_version_t ().to_string ().c_str (), "0.0");
  EXPECT_STREQ (Orvapi_version_t (0, 6).to_string ().c_str (), "0.6");
  // Negative numbers are printed with their signs on both sides of the dot.
  EXPECT_STREQ (Orvapi_version_t (-2, -13).to_string ().c_str (), "-2.-13");

  Orvapi_version_t v (7, 3);
  Orvapi_version_t copy (v);
  Orvapi_version_t assigned;
  assigned = v;
  for (const Orvapi_version_t &x : {v, copy, assigned})
    {
      EXPECT_EQ (x.major_version (), 7);
      EXPECT_EQ (x.minor_version (), 3);
    }
}

TEST (Orvapi_version_t, minor_lies_before_major_in_memory)
{
  // The version holds exactly two ints; the copy below shows minor is stored first.
  static_assert (sizeof (Orvapi_version_t) == 2 * sizeof (int));
  Orvapi_version_t v (4, 9);
  int fields[2];
  std::memcpy (fields, &v, sizeof fields);
  EXPECT_EQ (fields[0], 9);
  EXPECT_EQ (fields[1], 4);
}
