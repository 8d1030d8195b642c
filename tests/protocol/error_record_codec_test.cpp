/*
 * Tests how an rmt_error_t travels: as two length-prefixed strings, the code's name and then its
 * text. Reading maps the name back to the code by an exact match. Codes without a name are written
 * with an empty name, which fails to read back. Every failed read leaves the target's code and
 * text as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/wire/error_record_codec.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/test_bytes.h"
#include "protocol/wire/xml_message.h"

using namespace test_bytes;

TEST (error_record_codec, encodings)
{
  struct encoding_case
  {
    int code;
    const char *text;
    bytes_t bytes;
  };
  // Code 0 with a null text and code 118 with an empty text both write an empty text string.
  const encoding_case cases[] = {
    {0, nullptr, concat (string_form ("RMT_ERROR_OK"), string_form (""))},
    {24, "short block", concat (string_form ("RMT_ERROR_BUFFER_TOO_SMALL"), string_form ("short block"))},
    {118, "", concat (string_form ("RMT_ERROR_CUSTOM"), string_form (""))},
  };
  for (const encoding_case &c : cases)
    {
      SCOPED_TRACE (c.code);
      xml_message_t message;
      ASSERT_TRUE (message.write_variable ("error", rmt_error_t (c.code, c.text)).ok ());
      EXPECT_EQ (valid_bytes (message.value_block), c.bytes);

      message.value_block.position = 0;
      rmt_error_t read (5, "old");
      ASSERT_TRUE (unpack_value (message.value_block, read).ok ());
      EXPECT_EQ (read.code, c.code);
      // An empty or null text always reads back as a null pointer, never as an empty string.
      if (c.text && *c.text)
        EXPECT_STREQ (read.text, c.text);
      else
        EXPECT_EQ (read.text, nullptr);
    }

  // Worked layout: the little-endian length 13 counts the 12 characters of "RMT_ERROR_OK" plus the
  // NUL. The empty text is length 1 followed by a single NUL.
  bytes_t first = concat (string_form ("RMT_ERROR_OK"), string_form (""));
  EXPECT_EQ (first, (bytes_t{0x0D, 0, 0, 0, 'R', 'M', 'T', '_', 'E', 'R', 'R', 'O', 'R', '_', 'O', 'K', 0,
                             1, 0, 0, 0, 0}));
}

TEST (error_record_codec, unlisted_codes_travel_with_an_empty_name)
{
  // None of these codes has a name, so each writes an empty name followed by its text.
  for (int code : {77, 119, 500, -1})
    {
      SCOPED_TRACE (code);
      packed_buffer block;
      ASSERT_TRUE (pack_value (block, rmt_error_t (code, "x")).ok ());
      EXPECT_EQ (valid_bytes (block), concat (string_form (""), string_form ("x")));

      block.position = 0;
      rmt_error_t read (5, "old");
      rmt_error_t result = unpack_value (block, read);
      EXPECT_EQ (result.code, RMT_ERROR_BUFFER_WRONG_ENUM);
      EXPECT_STREQ (result.text, "Unknown enumeration value: '' for type 'rmt_error_enum_t'");
      EXPECT_EQ (read.code, 5);
      EXPECT_STREQ (read.text, "old");
    }
}

TEST (error_record_codec, read_failures_leave_the_target)
{
  struct failure_case
  {
    const char *what;
    bytes_t bytes;
    int code;
    const char *text;
  };
  // Name matching is case sensitive. A record that ends before or inside the text length fails as
  // too small, with no message text.
  const failure_case cases[] = {
    {"nothing", {}, RMT_ERROR_BUFFER_TOO_SMALL, nullptr},
    {"unknown name", concat (string_form ("RMT_ERROR_NOPE"), string_form ("")), RMT_ERROR_BUFFER_WRONG_ENUM,
     "Unknown enumeration value: 'RMT_ERROR_NOPE' for type 'rmt_error_enum_t'"},
    {"name in other case", concat (string_form ("rmt_error_ok"), string_form ("")),
     RMT_ERROR_BUFFER_WRONG_ENUM, "Unknown enumeration value: 'rmt_error_ok' for type 'rmt_error_enum_t'"},
    {"text length missing", string_form ("RMT_ERROR_TIMEOUT"), RMT_ERROR_BUFFER_TOO_SMALL, nullptr},
    {"text length cut", concat (string_form ("RMT_ERROR_TIMEOUT"), {1, 0}), RMT_ERROR_BUFFER_TOO_SMALL, nullptr},
  };
  for (const failure_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      packed_buffer block = buffer_holding (c.bytes);
      rmt_error_t read (5, "old");
      rmt_error_t result = unpack_value (block, read);
      EXPECT_EQ (result.code, c.code);
      if (c.text)
        EXPECT_STREQ (result.text, c.text);
      else
        EXPECT_EQ (result.text, nullptr);
      EXPECT_EQ (read.code, 5);
      EXPECT_STREQ (read.text, "old");
    }
}

// A text length of 0, or of 50 with only one byte present, still reads successfully. The code is
// set and the text comes back null instead of failing the read.
TEST (error_record_codec, odd_text_lengths_read_as_no_text)
{
  for (const bytes_t &text : {bytes_t{0, 0, 0, 0}, bytes_t{50, 0, 0, 0, 'a'}})
    {
      packed_buffer block = buffer_holding (concat (string_form ("RMT_ERROR_TIMEOUT"), text));
      rmt_error_t read (5, "old");
      ASSERT_TRUE (unpack_value (block, read).ok ());
      EXPECT_EQ (read.code, RMT_ERROR_TIMEOUT);
      EXPECT_EQ (read.text, nullptr);
    }
}
