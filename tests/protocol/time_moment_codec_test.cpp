/*
 * Tests how a time moment is packed and unpacked as a nested message with the variables year,
 * month (as a name), day, hour, minute and second. The record keeps the year as an offset from
 * 1900 and the month and day counted from 0, so 15 June 2021 is stored as 121, 5, 14. Microseconds
 * are never sent, so a read keeps whatever the destination held. Unpacking stores every readable
 * field before validating it, so a bad value stays in the record beside its WRONG_* code. A
 * missing or mistyped field leaves the record as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/test_bytes.h"
#include "protocol/test_messages.h"
#include "protocol/wire/time_moment_codec.h"
#include "protocol/wire/typed_values.h"
#include "protocol/wire/xml_message.h"

using namespace test_bytes;

namespace
{

orvn_api_time_moment_p moment (int year, int month, int day, int hour, int minute, int second)
{
  // The constructor takes the calendar date; the time fields are written straight into the record.
  orvn_api_time_moment_p value (year, month, day);
  value.record ().hour = hour;
  value.record ().minute = minute;
  value.record ().second = second;
  return value;
}

struct sent_fields
{
  // The defaults make a valid moment, 15 June 2021 10:20:30. Cases override leading fields by
  // aggregate order: {2021, "jun"} changes only the month.
  int32_t year = 2021;
  const char *month = "JUN";
  int32_t day = 15;
  int32_t hour = 10;
  int32_t minute = 20;
  int32_t second = 30;
  bool with_second = true;
};

// A nested message as a peer would send it, packed into a block.
packed_buffer sent_block (const sent_fields &fields)
{
  xml_message_t nested;
  EXPECT_TRUE (nested.write_variable ("year", fields.year).ok ());
  EXPECT_TRUE (nested.write_variable ("month", std::string (fields.month)).ok ());
  EXPECT_TRUE (nested.write_variable ("day", fields.day).ok ());
  EXPECT_TRUE (nested.write_variable ("hour", fields.hour).ok ());
  EXPECT_TRUE (nested.write_variable ("minute", fields.minute).ok ());
  if (fields.with_second)
    {
      EXPECT_TRUE (nested.write_variable ("second", fields.second).ok ());
    }
  packed_buffer block;
  EXPECT_TRUE (nested.pack (block).ok ());
  // The position is rewound so that unpack_value reads the block from its start.
  block.position = 0;
  return block;
}

void expect_fields (const orvn_api_time_moment_p &value, const time_moment_record &expected)
{
  const time_moment_record &record = value.record ();
  EXPECT_EQ (record.year, expected.year);
  EXPECT_EQ (record.month, expected.month);
  EXPECT_EQ (record.day, expected.day);
  EXPECT_EQ (record.hour, expected.hour);
  EXPECT_EQ (record.minute, expected.minute);
  EXPECT_EQ (record.second, expected.second);
  EXPECT_EQ (record.microseconds, expected.microseconds);
}

std::string nested_xml (const char *offsets[6])
{
  const char *names[6] = {"year", "month", "day", "hour", "minute", "second"};
  // The XML header the packer writes, one element per variable with its type and data offset;
  // offsets are given as strings.
  std::string xml = "<?xml version=\"1.0\"?>\n<message>\n <variables>\n";
  for (int i = 0; i < 6; i++)
    xml += std::string ("  <") + names[i] + " type_name=\"" + (i == 1 ? "string" : "int") + "\" data_offset=\""
           + offsets[i] + "\" />\n";
  return xml + " </variables>\n</message>\n";
}

}

TEST (time_moment_codec, writes_a_nested_message)
{
  orvn_api_time_moment_p value = moment (2021, 6, 15, 10, 20, 30);
  ASSERT_EQ (value.record ().year, 121);
  ASSERT_EQ (value.record ().month, 5);
  ASSERT_EQ (value.record ().day, 14);
  // Microseconds are set here, yet the expected bytes have no field for them.
  value.record ().microseconds = 123456;

  packed_buffer block;
  block.append_int32 (-1);
  ASSERT_TRUE (pack_value (block, value).ok ());

  // The year takes bytes 0 to 3, and the month string "JUN" takes 8 bytes from offset 4, so the
  // day is at 12 and the hour, minute and second at 16, 20 and 24, 28 bytes in all.
  const char *offsets[6] = {"0", "4", "12", "16", "20", "24"};
  bytes_t values = concat (int32_bytes (2021), string_form ("JUN"));
  for (int32_t field : {15, 10, 20, 30})
    values = concat (values, int32_bytes (field));
  ASSERT_EQ (values.size (), 28u);
  bytes_t expected = concat (int32_bytes (-1), string_form (nested_xml (offsets)));
  // The expected block is the -1 already there, then the XML in string form, then 28 as the data
  // length, then the values.
  expected = concat (expected, concat (int32_bytes (28), values));
  EXPECT_EQ (valid_bytes (block), expected);
}

TEST (time_moment_codec, month_out_of_range_is_written_as_invalid)
{
  orvn_api_time_moment_p value = moment (2021, 1, 1, 0, 0, 0);
  // Month 12 is outside 0..11, and the month string then takes 12 bytes instead of 8 (a 7-letter
  // name), so every later offset moves up by 4.
  value.record ().month = 12;
  packed_buffer block;
  ASSERT_TRUE (pack_value (block, value).ok ());
  const char *offsets[6] = {"0", "4", "16", "20", "24", "28"};
  std::string xml = nested_xml (offsets);
  // The comparison skips the 4-byte length of the string form and stops at its NUL.
  EXPECT_EQ (std::string (reinterpret_cast<const char *> (block.storage + 4)), xml);

  block.position = 0;
  orvn_api_time_moment_p read;
  // Read back, the month fails validation but is still stored as 12, and the year was read
  // normally.
  EXPECT_EQ (unpack_value (block, read).code, RMT_ERROR_WRONG_MONTH);
  EXPECT_EQ (read.record ().month, 12);
  EXPECT_EQ (read.get_year (), 2021);
}

TEST (time_moment_codec, round_trip_keeps_the_destination_microseconds)
{
  xml_message_t message;
  ASSERT_TRUE (message.write_variable ("date", moment (1999, 12, 31, 23, 59, 58)).ok ());
  xml_message_t received = test_messages::transmitted (message);

  orvn_api_time_moment_p read;
  // The preset 777 must survive the read; 31 December 1999 is stored as 99, 11, 30.
  read.record ().microseconds = 777;
  ASSERT_TRUE (received.read_variable ("date", read).ok ());
  expect_fields (read, {99, 11, 30, 23, 59, 58, 777});
}

TEST (time_moment_codec, received_fields_are_stored_then_validated)
{
  struct validation_case
  {
    const char *what;
    sent_fields fields;
    int code;
    time_moment_record stored;
  };
  // A wrong month is stored as 12. With year 0 and "jun", the year is reported first and stored as
  // -1900. Day 31 of June is stored as 30. The preset microseconds stay 5 throughout.
  const validation_case cases[] = {
    {"valid", {}, RMT_ERROR_OK, {121, 5, 14, 10, 20, 30, 5}},
    {"month in lower case", {2021, "jun"}, RMT_ERROR_WRONG_MONTH, {121, 12, 14, 10, 20, 30, 5}},
    {"month INVALID", {2021, "INVALID"}, RMT_ERROR_WRONG_MONTH, {121, 12, 14, 10, 20, 30, 5}},
    {"empty month", {2021, ""}, RMT_ERROR_WRONG_MONTH, {121, 12, 14, 10, 20, 30, 5}},
    {"year before month", {0, "jun"}, RMT_ERROR_WRONG_YEAR, {-1900, 12, 14, 10, 20, 30, 5}},
    {"day 31 of June", {2021, "JUN", 31}, RMT_ERROR_WRONG_DAY_IN_MONTH, {121, 5, 30, 10, 20, 30, 5}},
    {"hour 24", {2021, "JUN", 15, 24}, RMT_ERROR_WRONG_HOUR, {121, 5, 14, 24, 20, 30, 5}},
    {"minute 60", {2021, "JUN", 15, 10, 60}, RMT_ERROR_WRONG_MINUTE, {121, 5, 14, 10, 60, 30, 5}},
    {"second -1", {2021, "JUN", 15, 10, 20, -1}, RMT_ERROR_WRONG_SECOND, {121, 5, 14, 10, 20, -1, 5}},
  };
  for (const validation_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      packed_buffer block = sent_block (c.fields);
      orvn_api_time_moment_p read;
      read.record ().microseconds = 5;
      rmt_error_t result = unpack_value (block, read);
      EXPECT_EQ (result.code, c.code);
      EXPECT_EQ (result.text, nullptr);
      expect_fields (read, c.stored);
    }
}

TEST (time_moment_codec, unreadable_values_leave_the_record)
{
  const orvn_api_time_moment_p before = moment (2000, 2, 29, 1, 2, 3);

  sent_fields without_second;
  without_second.with_second = false;
  packed_buffer missing = sent_block (without_second);
  orvn_api_time_moment_p read = before;
  // A missing second gives NULL_NODE and, unlike an out-of-range value, leaves every field as it
  // was.
  EXPECT_EQ (unpack_value (missing, read).code, RMT_ERROR_NULL_NODE);
  expect_fields (read, before.record ());

  // Cut anywhere, the nested message fails in a variable read, never with
  // an unpacking error of its own.
  const bytes_t whole = valid_bytes (sent_block (sent_fields ()));
  // Each prefix from 0 bytes to one short of the whole block must give NULL_NODE or
  // BUFFER_TOO_SMALL and leave the record untouched.
  for (size_t length = 0; length < whole.size (); length++)
    {
      SCOPED_TRACE (length);
      packed_buffer cut = buffer_holding (bytes_t (whole.begin (), whole.begin () + static_cast<long> (length)));
      read = before;
      int code = unpack_value (cut, read).code;
      EXPECT_TRUE (code == RMT_ERROR_NULL_NODE || code == RMT_ERROR_BUFFER_TOO_SMALL) << code;
      expect_fields (read, before.record ());
    }
}

TEST (time_moment_codec, wrong_type_of_a_field_leaves_the_record)
{
  xml_message_t nested;
  // The year is sent with another value type, so the read fails with WRONG_TYPE and the year stays
  // 2000.
  EXPECT_TRUE (nested.write_variable ("year", rmt_actor_id_value_t (2021)).ok ());
  packed_buffer block;
  EXPECT_TRUE (nested.pack (block).ok ());
  block.position = 0;
  orvn_api_time_moment_p read = moment (2000, 1, 1, 0, 0, 0);
  EXPECT_EQ (unpack_value (block, read).code, RMT_ERROR_WRONG_TYPE);
  EXPECT_EQ (read.get_year (), 2000);
}
