/*
 * Tests the codecs for enumeration values and lists. A list is written as the type's whole name
 * table followed by the int32 values. A reader maps each value through the sender's name at that
 * index to its own enumerator, and falls back to INVALID when the index is beyond the table or the
 * name is unknown here. The tests also cover a read that notes what became INVALID, failures that
 * leave the target as it was, type names, and enumeration variables sent through an xml_message.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol/wire/enumeration_codecs.h"
#include "foundation/packed_buffer.h"
#include "protocol/test_bytes.h"
#include "protocol/test_messages.h"
#include "protocol/wire/xml_message.h"

namespace
{

// The list form as a sender with its own names would write it.
packed_buffer list_block (const std::vector<std::string> &names, const std::vector<int32_t> &values)
{
  packed_buffer block;
  block.growth_mode = 1;
  EXPECT_TRUE (pack_value (block, names).ok ());
  EXPECT_TRUE (pack_value (block, values).ok ());
  // The block is rewound so that the read starts at the name table that was just packed.
  block.position = 0;
  return block;
}

// Turns phases into plain numbers, so a failed EXPECT_EQ prints integers.
std::vector<int32_t> numbers_of (const std::vector<orvn_api_phase_t> &phases)
{
  return std::vector<int32_t> (phases.begin (), phases.end ());
}

// sender_names is the sender's name table, sent holds the numbers it writes, and read holds the
// numbers this side must end up with.
struct translation_case
{
  const char *label;
  std::vector<std::string> sender_names;
  std::vector<int32_t> sent;
  std::vector<int32_t> read;
};

// These cases pin down the local numbering WATER=0, OIL=1, GAS=2, INVALID=3. Trace of "other
// order": 0 names GAS, giving 2; 1 names WATER, giving 0; 5 and -1 are outside the two names,
// giving 3. Names match exactly, so the trailing blank in "GAS " and the empty name also give 3.
const translation_case translation_cases[] = {
  {"same names", {"ORVN_API_PHASE__WATER", "ORVN_API_PHASE__OIL", "ORVN_API_PHASE__GAS"}, {2, 0, 7}, {2, 0, 3}},
  {"other order", {"ORVN_API_PHASE__GAS", "ORVN_API_PHASE__WATER"}, {0, 1, 5, -1}, {2, 0, 3, 3}},
  {"sender knows more",
   {"ORVN_API_PHASE__WATER", "ORVN_API_PHASE__STEAM", "ORVN_API_PHASE__OIL", "ORVN_API_PHASE__GAS"},
   {1, 2, 3},
   {3, 1, 2}},
  {"sender knows fewer", {"ORVN_API_PHASE__WATER", "ORVN_API_PHASE__OIL"}, {1, 0, 1}, {1, 0, 1}},
  {"fallback and empty names", {"ORVN_API_PHASE__INVALID", "", "ORVN_API_PHASE__GAS "}, {0, 1, 2}, {3, 3, 3}},
  {"no names", {}, {0, 1}, {3, 3}},
  {"no values", {"ORVN_API_PHASE__WATER"}, {}, {}},
};

}

TEST (enumeration_codecs, lists_are_translated_by_the_senders_names)
{
  for (const translation_case &c : translation_cases)
    {
      SCOPED_TRACE (c.label);
      packed_buffer block = list_block (c.sender_names, c.sent);
      std::vector<orvn_api_phase_t> phases;
      EXPECT_TRUE (unpack_value (block, phases).ok ());
      EXPECT_EQ (numbers_of (phases), c.read);
      // The whole block is consumed even when some values fall back, so a following variable would
      // still be read from the right place.
      EXPECT_EQ (block.position, block.size);
    }
}

// The read that notes what became INVALID reads every value as the plain
// read does and notes each INVALID entry, in order, with the number sent:
// numbers beyond the sender's names and names this side does not know.
TEST (enumeration_codecs, a_noting_read_keeps_the_numbers_sent_of_what_became_invalid)
{
  for (const translation_case &c : translation_cases)
    {
      SCOPED_TRACE (c.label);
      packed_buffer block = list_block (c.sender_names, c.sent);
      // The OIL entry already present shows that this read appends. It also means the expected
      // index i + 1 is the entry's place in the whole vector.
      std::vector<orvn_api_phase_t> phases = {ORVN_API_PHASE__OIL};
      std::vector<rmt_unknown_enumerator_t> unknown;
      rmt_enumeration_list_reading_t<orvn_api_phase_t> reading {phases, unknown};
      EXPECT_TRUE (unpack_value (block, reading).ok ());
      std::vector<int32_t> read = {ORVN_API_PHASE__OIL};
      read.insert (read.end (), c.read.begin (), c.read.end ());
      EXPECT_EQ (numbers_of (phases), read);
      EXPECT_EQ (block.position, block.size);

      std::vector<std::pair<uint32_t, int32_t>> noted, wanted;
      for (const rmt_unknown_enumerator_t &entry : unknown)
        {
          // In this read every noted entry is expected to have a null list.
          EXPECT_EQ (entry.list, nullptr);
          noted.emplace_back (entry.index, entry.number);
        }
      for (size_t i = 0; i < c.read.size (); i++)
        if (c.read[i] == ORVN_API_PHASE__INVALID)
          wanted.emplace_back (uint32_t (i + 1), c.sent[i]);
      EXPECT_EQ (noted, wanted);
    }
  // The noting wrapper reports the same type name as the plain vector it fills, so the two reads
  // are interchangeable as far as the type name goes.
  EXPECT_STREQ (rmt_type_name<rmt_enumeration_list_reading_t<orvn_api_phase_t>> (),
                rmt_type_name<std::vector<orvn_api_phase_t>> ());
}

// The written list starts with all five names in table order, some with a trailing blank. THP is
// the fourth name, so it goes out as 3. The value 9 has no name and still goes out as 9.
TEST (enumeration_codecs, list_write_carries_every_name_then_the_values)
{
  packed_buffer block;
  block.growth_mode = 1;
  const std::vector<orvn_api_injector_limit_t> limits = {ORVN_API_INJECTOR_LIMIT__THP,
                                                         static_cast<orvn_api_injector_limit_t> (9)};
  ASSERT_TRUE (pack_value (block, limits).ok ());
  block.position = 0;

  std::vector<std::string> names;
  std::vector<int32_t> values;
  ASSERT_TRUE (unpack_value (block, names).ok ());
  ASSERT_TRUE (unpack_value (block, values).ok ());
  EXPECT_EQ (names, (std::vector<std::string>{"ORVN_API_INJECTOR_LIMIT__RATE", "ORVN_API_INJECTOR_LIMIT__RESV",
                                              "ORVN_API_INJECTOR_LIMIT__BHP ", "ORVN_API_INJECTOR_LIMIT__THP ",
                                              "ORVN_API_INJECTOR_LIMIT__PFVR"}));
  // Values go out as they are, unchecked.
  EXPECT_EQ (values, (std::vector<int32_t>{3, 9}));
  EXPECT_EQ (block.position, block.size);
}

// Even an empty list writes the full table of 25 names. The name at index 22 is checked as listed,
// with its different prefix.
TEST (enumeration_codecs, empty_list_still_sends_the_names)
{
  packed_buffer block;
  block.growth_mode = 1;
  ASSERT_TRUE (pack_value (block, std::vector<orvn_api_well_parameter_t> ()).ok ());
  block.position = 0;
  std::vector<std::string> names;
  // values starts as {5} and ends empty, so a plain int32 vector read replaces its target, whereas
  // the enumeration list read below appends.
  std::vector<int32_t> values = {5};
  ASSERT_TRUE (unpack_value (block, names).ok ());
  ASSERT_TRUE (unpack_value (block, values).ok ());
  EXPECT_EQ (names.size (), 25u);
  EXPECT_EQ (names[22], "Orvapi_WELL_PARAMETER__WBP9");
  EXPECT_TRUE (values.empty ());

  block.position = 0;
  std::vector<orvn_api_well_parameter_t> read = {ORVN_API_WELL_PARAMETER__PI};
  // An empty value list appends nothing, so the PI entry remains alone.
  EXPECT_TRUE (unpack_value (block, read).ok ());
  EXPECT_EQ (read, (std::vector<orvn_api_well_parameter_t>{ORVN_API_WELL_PARAMETER__PI}));
}

TEST (enumeration_codecs, list_read_appends_to_what_the_target_holds)
{
  // The sender has NONE at index 0 and SHUT at index 1. So {1, 0} reads as SHUT then NONE,
  // appended after the STOP already held.
  packed_buffer block = list_block ({"ORVN_WELL_STATUS__NONE", "ORVN_WELL_STATUS__SHUT"}, {1, 0});
  std::vector<orvn_api_well_status_t> statuses = {ORVN_WELL_STATUS__STOP};
  ASSERT_TRUE (unpack_value (block, statuses).ok ());
  EXPECT_EQ (statuses, (std::vector<orvn_api_well_status_t>{ORVN_WELL_STATUS__STOP, ORVN_WELL_STATUS__SHUT,
                                                            ORVN_WELL_STATUS__NONE}));
}

// Every truncated or inconsistent block fails with RMT_ERROR_BUFFER_TOO_SMALL. GAS stays the only
// entry, so nothing decoded before the failure is appended.
TEST (enumeration_codecs, short_lists_fail_and_leave_the_target)
{
  packed_buffer names_only;
  names_only.growth_mode = 1;
  EXPECT_TRUE (pack_value (names_only, std::vector<std::string> {"ORVN_API_PHASE__OIL"}).ok ());
  // The size of a one-name table, reused as the prefix of the last two cases.
  const size_t names_size = names_only.size;

  struct short_case
  {
    const char *label;
    std::vector<unsigned char> bytes;
  };
  // Counts are little-endian int32s: {0xff,0xff,0xff,0x7f} announces 0x7fffffff names, and four
  // 0xff bytes give -1.
  std::vector<short_case> cases = {
    {"nothing", {}},
    {"name count cut", {1, 0}},
    {"name count past the bytes", {0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0, 0}},
    {"negative name count", {0xff, 0xff, 0xff, 0xff}},
    {"value list missing", std::vector<unsigned char> (names_only.storage, names_only.storage + names_size)},
  };
  std::vector<unsigned char> value_count_too_large (names_only.storage, names_only.storage + names_size);
  // Appends a value count of 0x40000000 followed by a single four-byte value, far fewer bytes than
  // the count announces.
  value_count_too_large.insert (value_count_too_large.end (), {0, 0, 0, 0x40, 1, 0, 0, 0});
  cases.push_back ({"value count past the bytes", value_count_too_large});

  for (const short_case &c : cases)
    {
      SCOPED_TRACE (c.label);
      packed_buffer block = test_bytes::buffer_holding (c.bytes);
      std::vector<orvn_api_phase_t> phases = {ORVN_API_PHASE__GAS};
      rmt_error_t result = unpack_value (block, phases);
      EXPECT_EQ (result.code, RMT_ERROR_BUFFER_TOO_SMALL);
      EXPECT_EQ (phases, (std::vector<orvn_api_phase_t>{ORVN_API_PHASE__GAS}));
    }
}

TEST (enumeration_codecs, type_names)
{
  EXPECT_STREQ (rmt_type_name<orvn_api_phase_t> (), "orvn_api_phase_t");
  EXPECT_STREQ (rmt_type_name<std::vector<orvn_api_phase_t>> (), "std::vector<orvn_api_phase_t>");
  EXPECT_STREQ (rmt_type_name<Orvapi_gui_open_mode_t> (), "Orvapi_gui_open_mode_t");
  EXPECT_STREQ (rmt_type_name<rmt_actor_type_t> (), "rmt_actor_type_t");
  EXPECT_STREQ (rmt_type_name<rmt_notification_type_t> (), "rmt_notification_type_t");
  EXPECT_STREQ (rmt_type_name<std::vector<orvn_api_component_well_parameter_t>> (),
                "std::vector<orvn_api_component_well_parameter_t>");
}

// Writes enumeration values as message variables, sends the message through
// test_messages::transmitted and reads each value back.
TEST (enumeration_codecs, variables_of_a_message)
{
  xml_message_t sent;
  ASSERT_TRUE (sent.write_variable ("state", ORVN_STATE_CALCULATED).ok ());
  ASSERT_TRUE (sent.write_variable ("actor_type", rmt_actor_type_t::EXTERNAL_CLIENT).ok ());
  ASSERT_TRUE (sent.write_variable ("phases", std::vector<orvn_api_phase_t>{ORVN_API_PHASE__GAS}).ok ());
  ASSERT_TRUE (sent.write_variable ("unnamed", static_cast<rmt_notification_type_t> (6)).ok ());

  xml_message_t message = test_messages::transmitted (sent);

  orvn_state_t state = ORVN_STATE_OPENING;
  EXPECT_TRUE (message.read_variable ("state", state).ok ());
  EXPECT_EQ (state, ORVN_STATE_CALCULATED);
  rmt_actor_type_t actor = rmt_actor_type_t::JOB;
  EXPECT_TRUE (message.read_variable ("actor_type", actor).ok ());
  EXPECT_EQ (actor, rmt_actor_type_t::EXTERNAL_CLIENT);
  std::vector<orvn_api_phase_t> phases;
  EXPECT_TRUE (message.read_variable ("phases", phases).ok ());
  EXPECT_EQ (phases, (std::vector<orvn_api_phase_t>{ORVN_API_PHASE__GAS}));
  // A notification type without a name goes out as the empty name.
  rmt_notification_type_t notification = RMT_NOTIFICATION_TASK_ENDED;
  rmt_error_t result = message.read_variable ("unnamed", notification);
  EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
  EXPECT_STREQ (result.text, "Unknown enumeration value: '' for type 'rmt_notification_type_t'");
  // Unlike the error record read, this failed read still sets the target, here to
  // RMT_NOTIFICATION_INVALID.
  EXPECT_EQ (notification, RMT_NOTIFICATION_INVALID);
  // A list variable is not a single value.
  orvn_api_phase_t phase = ORVN_API_PHASE__OIL;
  // Reading a list variable into a single value fails with RMT_ERROR_WRONG_TYPE and leaves the
  // value unchanged.
  EXPECT_EQ (message.read_variable ("phases", phase).code, RMT_ERROR_WRONG_TYPE);
  EXPECT_EQ (phase, ORVN_API_PHASE__OIL);
}
