/*
 * Checks `rmt_apply_binding`, which copies a decoded answer into storage the caller owns. Array
 * bindings carry a pointer and a stated capacity: elements past the answer's length keep their old
 * values. An answer longer than the capacity fills the capacity and then returns
 * `RMT_ERROR_ARRAY_LENGHT_MISMATCH`. Bindings built with no pointer do nothing and succeed.
 * Enumerations land as ints, bits as bools and strings as `Orvapi_string`. A pointer to a whole
 * vector has its contents replaced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Orvapi.h"
#include "foundation/bit_array.h"
#include "foundation/orvn_string.h"
#include "protocol/events/output_binding.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

enum sample_enum_t : int32_t
{
  // A nonzero enumerator, so a copied value can be told apart from a zeroed one.
  SAMPLE_A = 0,
  SAMPLE_B = 7,
};

struct array_case
{
  const char *what;
  std::vector<double> answer;
  size_t capacity;
  std::vector<double> expected_array;
  int expected_code;
};

}

// A caller's array of 4 elements, prefilled with -1, of which the binding
// announces `capacity`.
TEST (output_binding, arrays_are_bounded_by_their_capacity)
{
  // Capacity is the limit, not the real array size. With capacity 3 the fourth element keeps -1
  // even though there is room, and capacity 0 writes nothing.
  const array_case cases[] = {
    {"fewer values than room", {1, 2}, 4, {1, 2, -1, -1}, 0},
    {"exactly the room", {1, 2, 3, 4}, 4, {1, 2, 3, 4}, 0},
    {"more values than room", {1, 2, 3, 4, 5, 6}, 3, {1, 2, 3, -1}, RMT_ERROR_ARRAY_LENGHT_MISMATCH},
    {"no room at all", {1}, 0, {-1, -1, -1, -1}, RMT_ERROR_ARRAY_LENGHT_MISMATCH},
    {"empty answer", {}, 4, {-1, -1, -1, -1}, 0},
  };
  for (const array_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      std::vector<double> caller (4, -1);
      rmt_error_t result = rmt_apply_binding (rmt_output_array<double> (caller.data (), c.capacity), c.answer);
      EXPECT_EQ (result.code, c.expected_code);
      EXPECT_EQ (caller, c.expected_array);
    }
}

TEST (output_binding, null_bindings_are_skipped)
{
  // Default-made array bindings and a null pointer are skipped without error, even with values to
  // copy.
  EXPECT_TRUE (rmt_apply_binding (rmt_output_array<int> (), std::vector<int> {1, 2, 3}).ok ());
  EXPECT_TRUE (rmt_apply_binding (static_cast<int *> (nullptr), 5).ok ());
  bit_array bits;
  bits.resize (3);
  EXPECT_TRUE (rmt_apply_binding (rmt_output_array<bool> (), bits).ok ());
}

TEST (output_binding, enumeration_values_land_as_ints)
{
  int single = -1;
  EXPECT_TRUE (rmt_apply_binding (&single, SAMPLE_B).ok ());
  EXPECT_EQ (single, 7);

  int caller[3] = {-1, -1, -1};
  EXPECT_TRUE (
    rmt_apply_binding (rmt_output_array<int> (caller, 3), std::vector<sample_enum_t> {SAMPLE_B, SAMPLE_A}).ok ());
  EXPECT_EQ (caller[0], 7);
  EXPECT_EQ (caller[1], 0);
  EXPECT_EQ (caller[2], -1);
}

TEST (output_binding, bits_set_one_bool_each)
{
  bit_array bits;
  bits.resize (3);
  bits.set (0);
  bits.set (2);
  bool caller[5] = {false, true, false, true, true};
  EXPECT_TRUE (rmt_apply_binding (rmt_output_array<bool> (caller, 5), bits).ok ());
  EXPECT_EQ (std::vector<bool> (caller, caller + 5), (std::vector<bool> {true, false, true, true, true}));

  bool small[2] = {false, false};
  // Three bits into two bools: the first two are written before the mismatch is reported.
  EXPECT_EQ (rmt_apply_binding (rmt_output_array<bool> (small, 2), bits).code, RMT_ERROR_ARRAY_LENGHT_MISMATCH);
  EXPECT_TRUE (small[0]);
  EXPECT_FALSE (small[1]);
}

TEST (output_binding, strings_become_exported_strings)
{
  Orvapi_string caller[3] = {"x", "y", "z"};
  std::vector<orvn_string> names = {"W1", "W2"};
  EXPECT_TRUE (rmt_apply_binding (rmt_output_array<Orvapi_string> (caller, 3), names).ok ());
  EXPECT_STREQ (caller[0].c_str (), "W1");
  EXPECT_STREQ (caller[1].c_str (), "W2");
  // The third slot keeps its old text because the answer held only two names.
  EXPECT_STREQ (caller[2].c_str (), "z");
}

TEST (output_binding, whole_values_are_replaced)
{
  std::vector<std::string> caller = {"a", "b", "c", "d", "e"};
  // Unlike an array binding, a pointer to a vector takes the answer whole, so five elements become
  // two.
  EXPECT_TRUE (rmt_apply_binding (&caller, std::vector<std::string> {"f", "g"}).ok ());
  EXPECT_EQ (caller, (std::vector<std::string> {"f", "g"}));
}
