/*
 * Tests the wire form of enumerations. pack_enumeration writes a value's name as a length-counted
 * string ending in NUL. unpack_enumeration looks that name up in a per-type map built from
 * wire_enum_traits. A name the map lacks gives RMT_ERROR_BUFFER_WRONG_ENUM with a text naming the
 * value and the type, and stores the type's count as the invalid value. A short block leaves both
 * the value and the cursor alone. The last test checks that concurrent first lookups build a map
 * once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/packed_buffer.h"
#include "protocol/test_bytes.h"
#include "protocol/wire/wire_enumerations.h"

namespace
{

packed_buffer block_with_name (const char *name)
{
  return test_bytes::buffer_holding (test_bytes::string_form (name));
}

// Builds the failure text unpack_enumeration must return, with the name and the type each in
// single quotes.
std::string unknown_text (const std::string &name, const std::string &type_name)
{
  return "Unknown enumeration value: '" + name + "' for type '" + type_name + "'";
}

}

// Every enumeration: each named value survives a round trip, and a value
// without a name (a gap in the table or anything outside it) is written under
// the fallback name, which no reader accepts.
template <typename E>
class wire_enumeration_round_trip : public testing::Test
{
};

using wire_enumeration_types = testing::Types<
  orvn_api_component_property_t, orvn_api_component_well_parameter_t, orvn_api_eos_type_t, Orvapi_gui_open_mode_t,
  orvn_api_injector_limit_t, orvn_state_t, orvn_api_math_model_type_t, orvn_api_object_type_t, orvn_api_phase_t,
  orvn_api_producer_limit_t, orvn_api_thermal_injection_parameter_t, orvn_api_time_moment_request_type_t,
  orvn_api_unit_system_t, orvn_api_well_parameter_t, orvn_api_well_status_t, rmt_notification_type_t, rmt_actor_type_t, rmt_error_enum_t>;
TYPED_TEST_SUITE (wire_enumeration_round_trip, wire_enumeration_types);

TYPED_TEST (wire_enumeration_round_trip, named_values_and_fallbacks)
{
  using traits = wire_enum_traits<TypeParam>;
  // traits::name (count) is the fallback name. The loop also tries -1 and count + 1, just outside
  // the range.
  const std::string fallback = traits::name (traits::count);
  for (int32_t value = -1; value <= traits::count + 1; value++)
    {
      SCOPED_TRACE (value);
      const std::string name = traits::name (value);
      packed_buffer block;
      block.growth_mode = 1;
      ASSERT_TRUE (pack_enumeration (block, static_cast<TypeParam> (value)).ok ());
      // The packed size is the 4-byte length, the name and its NUL.
      EXPECT_EQ (block.size, 4 + name.size () + 1);
      block.position = 0;
      TypeParam read = static_cast<TypeParam> (0);
      rmt_error_t result = unpack_enumeration (block, read);
      EXPECT_EQ (block.position, block.size);
      // A value counts as named only when it is in range and its name is not the fallback, which
      // catches gaps inside the table.
      bool named = value >= 0 && value < traits::count && name != fallback;
      if (named)
        {
          EXPECT_TRUE (result.ok ());
          EXPECT_EQ (result.text, nullptr);
          EXPECT_EQ (static_cast<int32_t> (read), value);
        }
      else
        {
          EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
          EXPECT_EQ (static_cast<int32_t> (read), traits::count);
          EXPECT_EQ (name, fallback);
          ASSERT_NE (result.text, nullptr);
          EXPECT_EQ (result.text, unknown_text (name, traits::type_name));
        }
    }
}

TEST (wire_enumerations, single_value_bytes)
{
  packed_buffer block;
  block.growth_mode = 1;
  EXPECT_TRUE (pack_enumeration (block, ORVN_API_PHASE__OIL).ok ());
  // The length 20 is the name's 19 characters plus its NUL.
  const unsigned char expected[] = {20, 0, 0, 0, 'O', 'R', 'V', 'N', '_', 'A', 'P', 'I', '_', 'P',
                                    'H', 'A', 'S', 'E', '_', '_', 'O', 'I', 'L', 0};
  ASSERT_EQ (block.size, sizeof expected);
  EXPECT_EQ (std::memcmp (block.storage, expected, sizeof expected), 0);
}

TEST (wire_enumerations, out_of_range_value_is_written_under_the_fallback_name)
{
  packed_buffer block;
  // 5 has no name in the phase table, so it is written under the fallback and reads back as
  // ORVN_API_PHASE__INVALID.
  EXPECT_TRUE (pack_enumeration (block, static_cast<orvn_api_phase_t> (5)).ok ());
  block.position = 0;
  orvn_api_phase_t phase = ORVN_API_PHASE__GAS;
  rmt_error_t result = unpack_enumeration (block, phase);
  EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_STREQ (result.text, unknown_text ("ORVN_API_PHASE__INVALID", "orvn_api_phase_t").c_str ());
  EXPECT_EQ (phase, ORVN_API_PHASE__INVALID);
}


// Reading `name` as an E fails with 26 and the name in the text, and stores
// E's INVALID value.
template <typename E>
void expect_unknown (const char *name, E start)
{
  SCOPED_TRACE (testing::Message () << '"' << name << "\" as " << wire_enum_traits<E>::type_name);
  packed_buffer block = block_with_name (name);
  E value = start;
  rmt_error_t result = unpack_enumeration (block, value);
  EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_STREQ (result.text, unknown_text (name, wire_enum_traits<E>::type_name).c_str ());
  EXPECT_EQ (static_cast<int32_t> (value), wire_enum_traits<E>::count);
}

TEST (wire_enumerations, names_a_reader_does_not_know)
{
  // Another enumeration's name, case changed, trailing blank missing or added.
  for (const char *name : {"ORVN_API_PHASE__OIL", "orvn_state_paused", "ORVN_STATE_PAUSED ", "ORVN_STATE_INVALID"})
    expect_unknown (name, ORVN_STATE_PAUSED);
  expect_unknown ("ORVN_API_PHASE__OIL", ORVN_API_UNIT_SYSTEM__FIELD);
  expect_unknown ("ORVN_API_INJECTOR_LIMIT__BHP", ORVN_API_INJECTOR_LIMIT__RATE);

  // The bare BHP name was refused just above, while this one with a trailing blank is accepted.
  // The lookup matches names exactly as each table holds them, without trimming.
  packed_buffer with_blank = block_with_name ("ORVN_API_INJECTOR_LIMIT__BHP ");
  orvn_api_injector_limit_t limit = ORVN_API_INJECTOR_LIMIT__RATE;
  EXPECT_TRUE (unpack_enumeration (with_blank, limit).ok ());
  EXPECT_EQ (limit, ORVN_API_INJECTOR_LIMIT__BHP);
}

TEST (wire_enumerations, empty_or_overlong_name_reads_as_the_empty_name)
{
  // A zero length and a length past the block both read as the empty name. Either way the cursor
  // moves past the length field only.
  const std::vector<unsigned char> blocks[] = {
    {0, 0, 0, 0, 'X'},
    {9, 0, 0, 0, 'a', 'b'},
  };
  for (const std::vector<unsigned char> &bytes : blocks)
    {
      packed_buffer block = test_bytes::buffer_holding (bytes);
      orvn_api_phase_t phase = ORVN_API_PHASE__OIL;
      rmt_error_t result = unpack_enumeration (block, phase);
      EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
      EXPECT_STREQ (result.text, unknown_text ("", "orvn_api_phase_t").c_str ());
      EXPECT_EQ (phase, ORVN_API_PHASE__INVALID);
      EXPECT_EQ (block.position, 4u);
    }
}

TEST (wire_enumerations, short_block_leaves_value_and_cursor)
{
  // Three bytes cannot hold the length field, so nothing is consumed and no text is set.
  packed_buffer block = test_bytes::buffer_holding ({3, 0, 0});
  orvn_api_phase_t phase = ORVN_API_PHASE__OIL;
  rmt_error_t result = unpack_enumeration (block, phase);
  EXPECT_EQ (result.code, RMT_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ (result.text, nullptr);
  EXPECT_EQ (phase, ORVN_API_PHASE__OIL);
  EXPECT_EQ (block.position, 0u);
}

TEST (wire_enumerations, type_names)
{
  EXPECT_STREQ (wire_enum_traits<Orvapi_gui_open_mode_t>::type_name, "Orvapi_gui_open_mode_t");
  EXPECT_STREQ (wire_enum_traits<orvn_state_t>::type_name, "orvn_state_t");
  EXPECT_STREQ (wire_enum_traits<rmt_actor_type_t>::type_name, "rmt_actor_type_t");
  EXPECT_STREQ (wire_enum_traits<rmt_error_enum_t>::type_name, "rmt_error_enum_t");
  EXPECT_EQ (wire_enum_traits<rmt_error_enum_t>::count, 119);
  EXPECT_EQ (wire_enum_traits<rmt_actor_type_t>::count, 10);
}

TEST (wire_enumerations, error_code_names)
{
  const name_value_map_t &codes = enum_name_map<rmt_error_enum_t> ();
  // 116 names for a count of 119 leaves three values without a name. find's second argument is
  // returned for an unknown name.
  EXPECT_EQ (codes.size (), 116u);
  EXPECT_EQ (codes.find ("RMT_ERROR_OK", -1), 0);
  EXPECT_EQ (codes.find ("RMT_ERROR_CUSTOM", -1), 118);
  EXPECT_EQ (codes.find ("RMT_ERROR_ARRAY_LENGHT_MISMATCH", -1), 97);
  EXPECT_EQ (codes.find ("", -1), -1);
}

// An enumeration of the tests only, whose map nothing else has built.
enum test_colour_t : int32_t
{
  TEST_COLOUR_RED,
  TEST_COLOUR_GREEN,
  TEST_COLOUR_BLUE,
  TEST_COLOUR_INVALID
};

// Counts calls to test_colour_name from every thread, so the test can tell how many times the map
// was built.
std::atomic<int> colour_name_calls{0};

const char *test_colour_name (int32_t value)
{
  colour_name_calls++;
  static const char *const names[] = {"RED", "GREEN", "BLUE"};
  return value >= 0 && value < 3 ? names[value] : "INVALID";
}

template <> struct wire_enum_traits<test_colour_t>
{
  static constexpr const char *type_name = "test_colour_t";
  // count is 3, so values 0 to 2 have names and name (3) gives the fallback "INVALID".
  static constexpr int32_t count = TEST_COLOUR_INVALID;
  static const char *name (int32_t value) { return test_colour_name (value); }
};

TEST (wire_enumerations, concurrent_first_lookups_build_the_map_once)
{
  // Eight threads look up a map nothing has built yet. A second build would push the call count
  // past four.
  std::vector<std::thread> threads;
  std::vector<int32_t> found (8, -1);
  for (size_t i = 0; i < found.size (); i++)
    threads.emplace_back ([&found, i] {
      found[i] = enum_name_map<test_colour_t> ().find (i % 2 ? "BLUE" : "GREEN", TEST_COLOUR_INVALID);
    });
  for (std::thread &t : threads)
    t.join ();
  for (size_t i = 0; i < found.size (); i++)
    EXPECT_EQ (found[i], i % 2 ? TEST_COLOUR_BLUE : TEST_COLOUR_GREEN);
  // One build: the names of the three values and the fallback name.
  EXPECT_EQ (colour_name_calls.load (), 4);
}
