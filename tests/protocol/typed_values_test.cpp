/*
 * Tests the typed variables of xml_message_t. A write names a variable node, tags it with
 * type_name and data_offset attributes, and appends the value to the message's value block. A read
 * matches the type name exactly and decodes from that offset. The cases fix the byte encodings:
 * 32-bit integers low byte first, a count before each list, and a string length that counts the
 * closing NUL. They also fix the order of checks on failure, what a failed read leaves in its
 * target, and how counts the remaining bytes cannot hold are refused. transmitted gives the copy a
 * receiver would see.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/packed_buffer.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/test_bytes.h"
#include "protocol/test_messages.h"
#include "protocol/wire/typed_values.h"
#include "protocol/wire/xml_message.h"

using namespace test_bytes;

namespace
{

using test_messages::transmitted;

// Used after a refused write to tell an attribute that was never set from one holding any written
// text.
std::string attribute_of (xml_message_t &message, const char *variable, const char *attribute)
{
  std::string value = "(missing)";
  // A missing attribute leaves the marker in place.
  (void) message.get_attribute (message.variable_node (variable, false), attribute, value);
  return value;
}

// A message whose only variable "v" is tagged type_name, at data_offset,
// over the given value block.
xml_message_t message_with (const char *type_name, const char *data_offset, const bytes_t &block)
{
  xml_message_t message;
  xml_element_t element = message.variable_node ("v", true);
  // A null type_name or data_offset leaves that attribute off, which is how the failure cases
  // reach the missing-attribute errors.
  if (type_name)
    {
      EXPECT_TRUE (message.set_attribute (element, "type_name", type_name).ok ());
    }
  if (data_offset)
    {
      EXPECT_TRUE (message.set_attribute (element, "data_offset", data_offset).ok ());
    }
  // The block goes in as raw bytes, so an offset of "0" points at the first byte of the value
  // itself.
  message.value_block.append_bytes (block.data (), block.size ());
  return message;
}

// One row of the encoding table: type_name and bytes are the attribute and value block a write
// must produce, and what labels the trace.
struct encoding_case
{
  std::string what;
  const char *type_name;
  bytes_t bytes;
  // Writes the value as "v", then reads it back from a transmitted copy and
  // compares it.
  std::function<void (xml_message_t &)> write;
  std::function<void (xml_message_t &)> read_back;
};

template <typename T>
encoding_case encoding (std::string what, T value, const char *type_name, bytes_t bytes)
{
  // Both lambdas capture value by copy, so read_back compares with exactly what write stored; read
  // starts value-initialised and is compared with ==.
  return encoding_case {
    std::move (what), type_name, std::move (bytes),
    [value] (xml_message_t &message) { ASSERT_TRUE (message.write_variable ("v", value).ok ()); },
    [value] (xml_message_t &message) {
      T read {};
      ASSERT_TRUE (message.read_variable ("v", read).ok ());
      EXPECT_TRUE (read == value);
    }};
}

std::vector<encoding_case> encoding_cases ()
{
  // 0.5 is exact in binary, so its bytes and the equality after transmission are exact too.
  double half = 0.5;
  // Worked rows: -2 is 0xFFFFFFFE stored low byte first. "abc" is length 4, then 61 62 63 00, and
  // the empty string is length 1, then 00. The map writes "a" before "b" whatever the initialiser
  // order. The key "a" plus a NUL sorts after "a" and is written as length 3 with bytes 61 00 00.
  // Actor ids and job id lists share the bytes of int and int lists but not always the type name.
  return {
    encoding ("int", int32_t (7), "int", {7, 0, 0, 0}),
    encoding ("negative int", int32_t (-2), "int", {0xFE, 0xFF, 0xFF, 0xFF}),
    encoding ("actor id", rmt_actor_id_value_t (-3), "rmt_actor_id_t", {0xFD, 0xFF, 0xFF, 0xFF}),
    encoding ("true", true, "bool", {1, 0, 0, 0}),
    encoding ("false", false, "bool", {0, 0, 0, 0}),
    encoding ("char", 'x', "char", {0x78}),
    encoding ("double", half, "double", {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}),
    encoding ("string", std::string ("abc"), "string", {4, 0, 0, 0, 0x61, 0x62, 0x63, 0}),
    encoding ("empty string", std::string (), "string", {1, 0, 0, 0, 0}),
    encoding ("orvn_string", orvn_string ("abc"), "orvn_string", {4, 0, 0, 0, 0x61, 0x62, 0x63, 0}),
    encoding ("empty orvn_string", orvn_string (), "orvn_string", {1, 0, 0, 0, 0}),
    encoding ("version", Orvapi_version_t (0, 6), "orvn_api_version_t", {0, 0, 0, 0, 6, 0, 0, 0}),
    encoding ("ints", std::vector<int32_t>{1, -1}, "std::vector<int>",
              {2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
    encoding ("no ints", std::vector<int32_t>{}, "std::vector<int>", {0, 0, 0, 0}),
    encoding ("job ids", rmt_job_id_list_t{{5, -1}}, "std::vector<int>",
              {2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
    encoding ("doubles", std::vector<double>{0.5}, "std::vector<double>",
              {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}),
    encoding ("byte strings", std::vector<std::string>{"a", ""}, "std::vector<std::string>",
              {2, 0, 0, 0, 2, 0, 0, 0, 0x61, 0, 1, 0, 0, 0, 0}),
    encoding ("strings", std::vector<orvn_string>{"ab"}, "std::vector<orvn_string>",
              {1, 0, 0, 0, 3, 0, 0, 0, 0x61, 0x62, 0}),
    encoding ("map in key order", rmt_string_int_map_t{{"b", 2}, {"a", 1}}, "std::map<std::string,int>",
              {2, 0, 0, 0, 2, 0, 0, 0, 0x61, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x62, 0, 2, 0, 0, 0}),
    encoding ("string with inner NULs", std::string ("a\0b\0", 4), "string",
              {5, 0, 0, 0, 0x61, 0, 0x62, 0, 0}),
    encoding ("byte strings with inner NULs", std::vector<std::string>{std::string ("\0", 1)},
              "std::vector<std::string>", {1, 0, 0, 0, 2, 0, 0, 0, 0, 0}),
    encoding ("map keys a and a NUL stay apart",
              rmt_string_int_map_t{{std::string ("a\0", 2), 2}, {"a", 1}}, "std::map<std::string,int>",
              {2, 0, 0, 0, 2, 0, 0, 0, 0x61, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0x61, 0, 0, 2, 0, 0, 0}),
  };
}

}

TEST (typed_values, encodings_by_type_name)
{
  // In a fresh message each write must land at offset 0. After transmission the read must consume
  // exactly the expected bytes, leaving position at their count.
  for (const encoding_case &c : encoding_cases ())
    {
      SCOPED_TRACE (c.what);
      xml_message_t message;
      c.write (message);
      EXPECT_EQ (attribute_of (message, "v", "type_name"), c.type_name);
      EXPECT_EQ (attribute_of (message, "v", "data_offset"), "0");
      EXPECT_EQ (valid_bytes (message.value_block), c.bytes);

      xml_message_t received = transmitted (message);
      c.read_back (received);
      EXPECT_EQ (received.value_block.position, c.bytes.size ());
    }
}

TEST (typed_values, offsets_follow_the_order_of_writing)
{
  // The double goes right after the int's four bytes, so its offset is "4". Reading d before i
  // shows that each read seeks to its own data_offset rather than following the cursor.
  xml_message_t message;
  ASSERT_TRUE (message.write_variable ("i", int32_t (7)).ok ());
  ASSERT_TRUE (message.write_variable ("d", 0.5).ok ());
  EXPECT_EQ (valid_bytes (message.value_block),
             (bytes_t{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
  EXPECT_EQ (attribute_of (message, "i", "data_offset"), "0");
  EXPECT_EQ (attribute_of (message, "d", "data_offset"), "4");

  xml_message_t received = transmitted (message);
  double d = 0;
  int32_t i = 0;
  ASSERT_TRUE (received.read_variable ("d", d).ok ());
  ASSERT_TRUE (received.read_variable ("i", i).ok ());
  EXPECT_EQ (d, 0.5);
  EXPECT_EQ (i, 7);
}

// What a reader took from the wire is written again unchanged: a byte string
// keeps the NULs inside it; an orvn_string is a C text, read and written up
// to its first NUL, so it too writes the same bytes from then on.
TEST (typed_values, texts_with_inner_nuls_are_written_back_as_read)
{
  struct rewrite_case
  {
    const char *what;
    const char *type_name;
    bytes_t block;
    std::function<rmt_error_t (xml_message_t &, xml_message_t &)> read_then_write;
    bytes_t written;
  };
  // through builds a read-then-write step for one type. It reads "v" from in into its own copy of
  // value and writes that to out, handing back the read's error unchanged if the read fails.
  auto through = [] <typename T> (T value) {
    return [value] (xml_message_t &in, xml_message_t &out) mutable {
      rmt_error_t read = in.read_variable ("v", value);
      return read.ok () ? out.write_variable ("v", value) : read;
    };
  };
  const bytes_t a_nul_b = {4, 0, 0, 0, 0x61, 0, 0x62, 0};
  const bytes_t two_keys = {2, 0, 0, 0, 2, 0, 0, 0, 0x61, 0, 1, 0, 0, 0,
                            3, 0, 0, 0, 0x61, 0, 0, 2, 0, 0, 0};
  // The orvn_string row reads only "a", stopping at the first NUL, so it writes length 2 and 61
  // 00, the same bytes as string_form ("a").
  const rewrite_case cases[] = {
    {"string", "string", a_nul_b, through (std::string ()), a_nul_b},
    {"lone NUL", "string", {2, 0, 0, 0, 0, 0}, through (std::string ()), {2, 0, 0, 0, 0, 0}},
    {"byte strings", "std::vector<std::string>", concat (int32_bytes (1), a_nul_b),
     through (std::vector<std::string> ()), concat (int32_bytes (1), a_nul_b)},
    {"map keys a and a NUL", "std::map<std::string,int>", two_keys, through (rmt_string_int_map_t ()),
     two_keys},
    {"orvn_string ends at its NUL", "orvn_string", a_nul_b, through (orvn_string ()), string_form ("a")},
  };
  for (const rewrite_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      xml_message_t in = message_with (c.type_name, "0", c.block);
      xml_message_t out;
      ASSERT_TRUE (c.read_then_write (in, out).ok ());
      EXPECT_EQ (valid_bytes (out.value_block), c.written);
    }
}

TEST (typed_values, read_failures_in_check_order)
{
  struct failure_case
  {
    const char *what;
    const char *type_name;
    const char *data_offset;
    bytes_t block;
    int code;
  };
  // The rows show the order of checks. The type name comes first: missing gives NO_SUCH_PARAM, and
  // any other spelling gives WRONG_TYPE, even with the offset missing too. The offset attribute
  // comes next, then its digits and the room in the block. Every failure returns no text and
  // leaves the target at 42.
  const failure_case cases[] = {
    {"no type name", nullptr, "0", {1, 0, 0, 0}, RMT_ERROR_NO_SUCH_PARAM},
    {"other type name, no offset", "rmt_actor_id_t", nullptr, {1, 0, 0, 0}, RMT_ERROR_WRONG_TYPE},
    {"type name differs in case", "Int", "0", {1, 0, 0, 0}, RMT_ERROR_WRONG_TYPE},
    {"type name longer", "int ", "0", {1, 0, 0, 0}, RMT_ERROR_WRONG_TYPE},
    {"no offset", "int", nullptr, {1, 0, 0, 0}, RMT_ERROR_NO_SUCH_PARAM},
    {"offset without digits, short block", "int", "abc", {}, RMT_ERROR_BUFFER_CANT_PARSE},
    {"negative offset", "int", "-1", {1, 0, 0, 0}, RMT_ERROR_BUFFER_TOO_SMALL},
    {"offset past the block", "int", "1", {1, 0, 0, 0}, RMT_ERROR_BUFFER_TOO_SMALL},
    {"offset clamped", "int", "99999999999", {1, 0, 0, 0}, RMT_ERROR_BUFFER_TOO_SMALL},
  };
  for (const failure_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      xml_message_t message = message_with (c.type_name, c.data_offset, c.block);
      int32_t value = 42;
      rmt_error_t result = message.read_variable ("v", value);
      EXPECT_EQ (result.code, c.code);
      EXPECT_EQ (result.text, nullptr);
      EXPECT_EQ (value, 42);
    }

  // With no variables at all, or with the name absent, the read fails earlier, with
  // RMT_ERROR_NULL_NODE, before any attribute is looked at.
  xml_message_t empty;
  int32_t value = 42;
  EXPECT_EQ (empty.read_variable ("v", value).code, RMT_ERROR_NULL_NODE);
  xml_message_t other = message_with ("int", "0", {1, 0, 0, 0});
  EXPECT_EQ (other.read_variable ("w", value).code, RMT_ERROR_NULL_NODE);
}

TEST (typed_values, offset_text_is_read_up_to_the_first_non_digit)
{
  // Offset "12abc" reads as 12, which skips the twelve 0xEE filler bytes and lands on the int 99.
  bytes_t block (12, 0xEE);
  block = concat (block, int32_bytes (99));
  xml_message_t message = message_with ("int", "12abc", block);
  int32_t value = 0;
  ASSERT_TRUE (message.read_variable ("v", value).ok ());
  EXPECT_EQ (value, 99);
}

TEST (typed_values, first_element_and_first_attribute_count)
{
  xml_message_t message;
  // Writing "v" twice keeps both nodes, and the read takes the first one written, value 1.
  ASSERT_TRUE (message.write_variable ("v", int32_t (1)).ok ());
  ASSERT_TRUE (message.write_variable ("v", int32_t (2)).ok ());
  xml_message_t received = transmitted (message);
  int32_t value = 0;
  ASSERT_TRUE (received.read_variable ("v", value).ok ());
  EXPECT_EQ (value, 1);


  // Here the first v element points at offset 4. The read gives 20 even though offset 0 holds 10,
  // so document order decides, not the lowest offset.
  xml_message_t parsed;
  parsed.xml_text = "<message><variables>"
                    "<v type_name=\"int\" data_offset=\"4\"/>"
                    "<v type_name=\"int\" data_offset=\"0\"/>"
                    "</variables></message>";
  ASSERT_TRUE (parsed.parse_xml ().ok ());
  // The values are appended after parsing so they sit at offsets 0 and 4, as the attributes say.
  parsed.value_block.append_int32 (10);
  parsed.value_block.append_int32 (20);
  ASSERT_TRUE (parsed.read_variable ("v", value).ok ());
  EXPECT_EQ (value, 20);
}

TEST (typed_values, lenient_and_strict_strings_differ_on_odd_lengths)
{
  struct string_case
  {
    const char *what;
    bytes_t block;
    int lenient_code;
    std::string lenient_text;
    int strict_code;
    std::string strict_text;
  };
  const std::string kept = "kept";
  // For std::string, a zero length or a length past the end reports OK and leaves the target as it
  // was; orvn_string refuses both. With inner NULs, std::string keeps length minus one bytes
  // ("a\0b") while orvn_string stops at the first NUL. Without a final NUL, std::string drops the
  // last byte ("ab") and orvn_string keeps all three.
  const string_case cases[] = {
    {"zero length", {0, 0, 0, 0}, RMT_ERROR_OK, kept, RMT_ERROR_BUFFER_TOO_SMALL, kept},
    {"length past the end", {9, 0, 0, 0, 0x61}, RMT_ERROR_OK, kept, RMT_ERROR_BUFFER_TOO_SMALL, kept},
    {"length field cut", {1, 0}, RMT_ERROR_BUFFER_TOO_SMALL, kept, RMT_ERROR_BUFFER_TOO_SMALL, kept},
    {"inner NUL", {4, 0, 0, 0, 0x61, 0, 0x62, 0}, RMT_ERROR_OK, std::string ("a\0b", 3), RMT_ERROR_OK, "a"},
    {"no final NUL", {3, 0, 0, 0, 0x61, 0x62, 0x63}, RMT_ERROR_OK, "ab", RMT_ERROR_OK, "abc"},
  };
  for (const string_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      xml_message_t lenient = message_with ("string", "0", c.block);
      std::string text = kept;
      EXPECT_EQ (lenient.read_variable ("v", text).code, c.lenient_code);
      EXPECT_EQ (text, c.lenient_text);

      xml_message_t strict = message_with ("orvn_string", "0", c.block);
      orvn_string value (kept.c_str ());
      EXPECT_EQ (strict.read_variable ("v", value).code, c.strict_code);
      EXPECT_EQ (std::string (value.c_str ()), c.strict_text);
    }
}

TEST (typed_values, short_version_leaves_the_target)
{
  // A version needs two ints, and the second is cut to three bytes. The target keeps 3,4, so the
  // first int is not stored on its own.
  xml_message_t message = message_with ("orvn_api_version_t", "0", {1, 0, 0, 0, 2, 0, 0});
  Orvapi_version_t version (3, 4);
  EXPECT_EQ (message.read_variable ("v", version).code, RMT_ERROR_BUFFER_TOO_SMALL);
  EXPECT_TRUE (version == Orvapi_version_t (3, 4));
}

TEST (typed_values, any_non_zero_bool_is_true)
{
  // The bool takes four bytes. INT32_MIN has a zero low byte, so reading it as true shows the
  // whole word is tested.
  for (int32_t sent : {1, 2, -1, std::numeric_limits<int32_t>::min ()})
    {
      SCOPED_TRACE (sent);
      xml_message_t message = message_with ("bool", "0", int32_bytes (sent));
      bool value = false;
      ASSERT_TRUE (message.read_variable ("v", value).ok ());
      EXPECT_TRUE (value);
    }
}

TEST (typed_values, map_reads)
{
  struct map_case
  {
    const char *what;
    bytes_t block;
    int code;
    rmt_string_int_map_t expected;
  };
  const bytes_t pair_a = concat (string_form ("a"), int32_bytes (1));
  const bytes_t pair_a_again = concat (string_form ("a"), int32_bytes (3));
  // Each read starts from {{"old", 9}}. A count of 0 clears it, and a negative count fails before
  // touching it. A repeated key keeps the later value. A read cut after one pair keeps that pair
  // but not "old", so the map is cleared before pairs go in. Unlike the vector reads, INT32_MAX is
  // not refused up front; it fails after the one pair present.
  const map_case cases[] = {
    {"count 0 clears", int32_bytes (0), RMT_ERROR_OK, {}},
    {"negative count is refused untouched", int32_bytes (-5), RMT_ERROR_BUFFER_TOO_SMALL, {{"old", 9}}},
    {"later pair replaces", concat (int32_bytes (2), concat (pair_a, pair_a_again)), RMT_ERROR_OK, {{"a", 3}}},
    {"short after one pair keeps it", concat (int32_bytes (2), concat (pair_a, {2, 0})),
     RMT_ERROR_BUFFER_TOO_SMALL, {{"a", 1}}},
    {"huge count", concat (int32_bytes (std::numeric_limits<int32_t>::max ()), pair_a),
     RMT_ERROR_BUFFER_TOO_SMALL, {{"a", 1}}},
    {"zero-length key", concat (int32_bytes (1), concat (int32_bytes (0), int32_bytes (4))), RMT_ERROR_OK,
     {{"", 4}}},
  };
  for (const map_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      xml_message_t message = message_with ("std::map<std::string,int>", "0", c.block);
      rmt_string_int_map_t value = {{"old", 9}};
      EXPECT_EQ (message.read_variable ("v", value).code, c.code);
      EXPECT_EQ (value, c.expected);
    }

  // A cut count field fails before clearing, so the old entry stays.
  xml_message_t cut = message_with ("std::map<std::string,int>", "0", {1, 0});
  rmt_string_int_map_t untouched = {{"old", 9}};
  EXPECT_EQ (cut.read_variable ("v", untouched).code, RMT_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ (untouched.size (), 1u);
}

TEST (typed_values, vector_read_resizes_then_fills_in_place)
{
  // Three strings fit (at least four bytes each) but the second runs past
  // the block and the third has no length field left.
  xml_message_t message = message_with (
    "std::vector<std::string>", "0",
    concat (int32_bytes (3), concat (string_form ("abc"), concat (int32_bytes (50), {0, 0, 0}))));
  // The vector is resized to three first and then filled in place. "abc" is stored, the length 50
  // runs past the block, and the second and third entries stay empty.
  std::vector<std::string> values;
  EXPECT_EQ (message.read_variable ("v", values).code, RMT_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ (values, (std::vector<std::string>{"abc", "", ""}));

  // One element read into a three-element vector shrinks it to one.
  xml_message_t shorter = message_with ("std::vector<int>", "0", concat (int32_bytes (1), int32_bytes (8)));
  std::vector<int32_t> numbers = {1, 2, 3};
  ASSERT_TRUE (shorter.read_variable ("v", numbers).ok ());
  EXPECT_EQ (numbers, (std::vector<int32_t>{8}));

  // The second orvn_string has length 0, which the strict reader refuses. The vector is already
  // two entries long, the second empty.
  xml_message_t strict = message_with ("std::vector<orvn_string>", "0",
                                       concat (int32_bytes (2), concat (string_form ("x"), {0, 0, 0, 0, 0})));
  std::vector<orvn_string> names;
  EXPECT_EQ (strict.read_variable ("v", names).code, RMT_ERROR_BUFFER_TOO_SMALL);
  ASSERT_EQ (names.size (), 2u);
  EXPECT_STREQ (names[0].c_str (), "x");
  EXPECT_STREQ (names[1].c_str (), "");
}

// A value block grows for a large list once, to about the list's room, not
// to twice what it holds: the C library maps blocks of 32 MiB and more on
// their own, paging them in afresh each time, and doubling took the
// encoding of a 16 MiB answer (the wells asked and their statuses, 8 MiB
// each, with the names of the statuses between) past that size.
TEST (typed_values, a_block_grows_for_large_lists_by_half_at_most)
{
  constexpr uint64_t mapped_alone = 32 * 1024 * 1024;
  struct case_t
  {
    const char *name;
    size_t ints;
    size_t doubles;
  };
  // The first row totals about 16,777,255 bytes: two lists of 8,388,604, the four names and two
  // empty double lists. The second row totals 33,536,815 bytes, just under the 33,554,432 of 32
  // MiB.
  for (const case_t &c : {case_t {"statuses of 2,097,150 wells", 2097150, 0},
                          case_t {"IPR curves at the bound on values", 2095, 2095000}})
    {
      SCOPED_TRACE (c.name);
      packed_buffer block;
      block.growth_mode = 1;
      ASSERT_TRUE (pack_value (block, std::vector<int32_t> (c.ints, 7)).ok ());
      for (const char *name : {"OPEN", "SHUT", "STOPPED", "AUTO"})
        block.append_string (name);
      ASSERT_TRUE (pack_value (block, std::vector<int32_t> (c.ints, 1)).ok ());
      ASSERT_TRUE (pack_value (block, std::vector<double> (c.doubles, 0.5)).ok ());
      ASSERT_TRUE (pack_value (block, std::vector<double> (c.doubles, 0.25)).ok ());
      // Capacity may exceed size by at most half of size: for the first row about 25,165,882
      // bytes. The second row must also keep its capacity below 32 MiB.
      EXPECT_LE (block.capacity, block.size + block.size / 2);
      if (block.size < mapped_alone)
        {
          EXPECT_LT (block.capacity, mapped_alone);
        }
    }
}

// Counts that are negative or that the bytes left cannot hold are refused
// before the target is touched, so a hostile count allocates nothing.
TEST (typed_values, hostile_vector_counts_are_refused_before_allocating)
{
  struct count_case
  {
    const char *type_name;
    int32_t count;
    size_t block_tail;
  };
  // Each block holds a count and block_tail filler bytes, and every count is negative or more than
  // the tail can hold. Three ints need 12 of 8 bytes, and two doubles need 16 of 15. Three byte
  // strings need at least 12 of 11. Three orvn_strings need at least 15 of 14, since a strict
  // string holds at least one byte after its length.
  const count_case cases[] = {
    {"std::vector<int>", -1, 0},
    {"std::vector<int>", std::numeric_limits<int32_t>::min (), 8},
    {"std::vector<int>", std::numeric_limits<int32_t>::max (), 8},
    {"std::vector<int>", 3, 8},
    {"std::vector<double>", 2, 15},
    {"std::vector<double>", 0x20000000, 8},
    {"std::vector<std::string>", 3, 11},
    {"std::vector<std::string>", std::numeric_limits<int32_t>::max (), 64},
    {"std::vector<orvn_string>", 3, 14},
    {"std::vector<orvn_string>", -7, 64},
  };
  for (const count_case &c : cases)
    {
      SCOPED_TRACE (std::string (c.type_name) + " " + std::to_string (c.count));
      xml_message_t message = message_with (c.type_name, "0", concat (int32_bytes (c.count), bytes_t (c.block_tail, 1)));
      int code = 0;
      size_t size_after = 0;
      // Each vector starts with one element, so a refused count shows as a size still at 1.
      auto check = [&] (auto values) {
        values.resize (1);
        code = message.read_variable ("v", values).code;
        size_after = values.size ();
      };
      std::string type = c.type_name;
      if (type == "std::vector<int>")
        {
          check (std::vector<int32_t> ());
          // A job id list read under the same type name must also keep its single id 4.
          rmt_job_id_list_t ids {{4}};
          EXPECT_EQ (message.read_variable ("v", ids).code, RMT_ERROR_BUFFER_TOO_SMALL);
          EXPECT_EQ (ids.ids, (std::vector<int32_t>{4}));
        }
      else if (type == "std::vector<double>")
        check (std::vector<double> ());
      else if (type == "std::vector<std::string>")
        check (std::vector<std::string> ());
      else
        check (std::vector<orvn_string> ());
      EXPECT_EQ (code, RMT_ERROR_BUFFER_TOO_SMALL);
      EXPECT_EQ (size_after, 1u);
    }
}

TEST (typed_values, element_count_reader)
{
  // The second argument acts as bytes per element. Two elements of 5 need 10, and 10 remain after
  // the count, so the read succeeds and moves past the count. With 6 each they need 12, so count
  // and position stay. At position 12 only two bytes are left, too few for the count itself.
  packed_buffer block = buffer_holding (concat (int32_bytes (2), bytes_t (10, 0)));
  int32_t count = -9;
  ASSERT_TRUE (read_element_count (block, 5, count).ok ());
  EXPECT_EQ (count, 2);
  EXPECT_EQ (block.position, 4u);

  block.position = 0;
  count = -9;
  EXPECT_EQ (read_element_count (block, 6, count).code, RMT_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ (count, -9);
  EXPECT_EQ (block.position, 0u);

  block.position = 12;
  EXPECT_EQ (read_element_count (block, 1, count).code, RMT_ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ (block.position, 12u);
}

TEST (typed_values, type_names_do_not_match_across_like_encodings)
{
  xml_message_t message;
  // An actor id has an int's bytes but its own type name, so reading it as int32_t fails. A job id
  // list is written as std::vector<int>, so it reads as a plain vector.
  ASSERT_TRUE (message.write_variable ("actor", rmt_actor_id_value_t (5)).ok ());
  ASSERT_TRUE (message.write_variable ("ids", rmt_job_id_list_t {{1}}).ok ());
  xml_message_t received = transmitted (message);
  int32_t plain = 0;
  EXPECT_EQ (received.read_variable ("actor", plain).code, RMT_ERROR_WRONG_TYPE);
  std::vector<int32_t> ids;
  ASSERT_TRUE (received.read_variable ("ids", ids).ok ());
  EXPECT_EQ (ids, (std::vector<int32_t>{1}));
}

TEST (typed_values, write_refuses_offsets_the_attribute_cannot_carry)
{
  xml_message_t message;
  // A data offset above INT32_MAX cannot be carried. The write sets type_name, then fails with
  // CANNOT_PACK before setting data_offset or appending any bytes.
  message.value_block.position = uint64_t (std::numeric_limits<int32_t>::max ()) + 1;
  EXPECT_EQ (message.write_variable ("v", int32_t (1)).code, RMT_ERROR_CANNOT_PACK);
  EXPECT_EQ (attribute_of (message, "v", "type_name"), "int");
  EXPECT_EQ (attribute_of (message, "v", "data_offset"), "(missing)");
  EXPECT_EQ (message.value_block.size, 0u);
}
