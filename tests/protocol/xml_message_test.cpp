/*
 * Tests xml_message_t: building its document through lookups and attributes, and the packed form
 * it writes. That form is a 32-bit text length, the printed XML with a terminating zero byte, a
 * 32-bit block length and the block. The tests also cover unpack, which keeps the text unparsed
 * until parse_xml, and the failures of both. Several tests compare exact bytes, so a change to the
 * print layout or field order shows up here first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/test_bytes.h"
#include "protocol/wire/xml_message.h"

using namespace test_bytes;

namespace
{

// The exact layout the document prints: a declaration, one space of indent per level, a space
// before "/>" and a newline after each line.
const char stop_event_xml[] =
  "<?xml version=\"1.0\"?>\n"
  "<message>\n"
  " <event_id event_id=\"RMT_EVENT_STOP\" />\n"
  "</message>\n";

}

// A fresh message has no document and no text. Its request number is -1 and its block growth mode
// is 1.
TEST (xml_message, fresh_message)
{
  xml_message_t message;
  EXPECT_EQ (message.document, nullptr);
  EXPECT_EQ (message.value_block.growth_mode, 1u);
  EXPECT_EQ (message.request_number, -1);
  EXPECT_TRUE (message.xml_text.empty ());
}

// Lookups with create false must not build a document. Even once event_id_node(true) has made one,
// no variables element exists until a variable is created.
TEST (xml_message, lookups_without_create_make_nothing)
{
  xml_message_t message;
  EXPECT_EQ (message.child_node (false, "event_id"), nullptr);
  EXPECT_EQ (message.variable_node ("x", false), nullptr);
  EXPECT_EQ (message.document, nullptr);

  ASSERT_NE (message.event_id_node (true), nullptr);
  EXPECT_EQ (message.variable_node ("x", false), nullptr);
  EXPECT_EQ (message.child_node (false, "variables"), nullptr);
}

// The four zero bytes after the text are the length of an empty value block.
TEST (xml_message, event_id_only_message_packs_declaration_root_and_child)
{
  xml_message_t message;
  ASSERT_TRUE (message.set_attribute (message.event_id_node (true), "event_id", "RMT_EVENT_STOP").ok ());
  packed_buffer out;
  ASSERT_TRUE (message.pack (out).ok ());
  EXPECT_EQ (valid_bytes (out), concat (string_form (stop_event_xml), {0, 0, 0, 0}));
}

// A second variable_node call with create true returns the existing element instead of adding
// another. The block bytes are its length, 4, then the int32 7, both little-endian.
TEST (xml_message, children_keep_creation_order_and_layout)
{
  xml_message_t message;
  EXPECT_TRUE (message.set_attribute (message.event_id_node (true), "event_id", "RMT_EVENT_STATE").ok ());
  xml_element_t a = message.variable_node ("a", true);
  EXPECT_TRUE (message.set_attribute (a, "type_name", "int").ok ());
  EXPECT_TRUE (message.set_attribute (a, "data_offset", "0").ok ());
  EXPECT_TRUE (message.set_attribute (message.variable_node ("b", true), "type_name", "double").ok ());
  EXPECT_EQ (message.variable_node ("a", true), a);
  message.value_block.append_int32 (7);

  packed_buffer out;
  ASSERT_TRUE (message.pack (out).ok ());
  const std::string xml =
    "<?xml version=\"1.0\"?>\n"
    "<message>\n"
    " <event_id event_id=\"RMT_EVENT_STATE\" />\n"
    " <variables>\n"
    "  <a type_name=\"int\" data_offset=\"0\" />\n"
    "  <b type_name=\"double\" />\n"
    " </variables>\n"
    "</message>\n";
  // The printed XML lists children in creation order, a before b, and attributes in the order they
  // were set.
  EXPECT_EQ (valid_bytes (out), concat (string_form (xml), {4, 0, 0, 0, 7, 0, 0, 0}));
}

// Failures leave the output string as it was ("kept"). Setting an attribute that already exists
// adds a second one with the same name instead of replacing it, and get_attribute returns the
// first.
TEST (xml_message, attributes)
{
  xml_message_t message;
  std::string out = "kept";
  EXPECT_EQ (message.set_attribute (nullptr, "a", "1").code, RMT_ERROR_NULL_NODE);
  EXPECT_EQ (message.get_attribute (message.variable_node ("never", false), "a", out).code,
             RMT_ERROR_NULL_NODE);

  xml_element_t element = message.variable_node ("v", true);
  EXPECT_EQ (message.get_attribute (element, "a", out).code, RMT_ERROR_NO_SUCH_PARAM);
  EXPECT_EQ (out, "kept");

  ASSERT_TRUE (message.set_attribute (element, "a", "first").ok ());
  ASSERT_TRUE (message.set_attribute (element, "a", "second").ok ());
  ASSERT_TRUE (message.set_attribute (element, "empty", "").ok ());
  ASSERT_TRUE (message.get_attribute (element, "a", out).ok ());
  EXPECT_EQ (out, "first");
  ASSERT_TRUE (message.get_attribute (element, "empty", out).ok ());
  EXPECT_EQ (out, "");

  packed_buffer packed;
  ASSERT_TRUE (message.pack (packed).ok ());
  // Skips the four-byte text length. The string ends at the text's terminating zero byte.
  std::string printed (reinterpret_cast<const char *> (packed.storage + 4));
  EXPECT_NE (printed.find ("<v a=\"first\" a=\"second\" empty=\"\" />"), std::string::npos);
}

// The leading 99 and trailing 12345 show that pack appends after what the buffer already holds and
// that unpack reads exactly its own bytes from the current position. The whole block travels
// although the sent position is 2, and the received block starts at position 0. The attribute
// value with <, &, quotes, a tab and a newline comes back unchanged after parse_xml.
TEST (xml_message, round_trip_through_packed_form)
{
  xml_message_t sent;
  EXPECT_TRUE (sent.set_attribute (sent.event_id_node (true), "event_id", "RMT_EVENT_STATE").ok ());
  EXPECT_TRUE (sent.set_attribute (sent.variable_node ("text", true), "type_name", "<&\"'> \t\n").ok ());
  sent.value_block.append_int64 (-3);
  sent.value_block.position = 2;

  packed_buffer frame;
  frame.append_int32 (99);
  ASSERT_TRUE (sent.pack (frame).ok ());
  frame.append_int32 (12345);

  xml_message_t received;
  frame.position = 4;
  ASSERT_TRUE (received.unpack (frame).ok ());
  int32_t trailer;
  ASSERT_TRUE (frame.read_int32 (trailer));
  EXPECT_EQ (trailer, 12345);
  EXPECT_EQ (received.document, nullptr);
  EXPECT_FALSE (received.xml_text.empty ());
  EXPECT_EQ (received.value_block.position, 0u);
  EXPECT_EQ (valid_bytes (received.value_block), valid_bytes (sent.value_block));

  ASSERT_TRUE (received.parse_xml ().ok ());
  // parse_xml empties the text once it has built the document from it.
  EXPECT_TRUE (received.xml_text.empty ());
  std::string value;
  ASSERT_TRUE (received.get_attribute (received.event_id_node (false), "event_id", value).ok ());
  EXPECT_EQ (value, "RMT_EVENT_STATE");
  ASSERT_TRUE (received.get_attribute (received.variable_node ("text", false), "type_name", value).ok ());
  EXPECT_EQ (value, "<&\"'> \t\n");
}

// An unparsed message, as a forwarder holds it, packs its text back byte for byte, even with a
// zero byte and a tail inside it.
TEST (xml_message, unparsed_message_repacks_its_text_unchanged)
{
  const std::string text = std::string ("<message/>\0tail", 15);
  packed_buffer in = buffer_holding (concat (string_form (text), {2, 0, 0, 0, 5, 6}));
  xml_message_t forwarded;
  ASSERT_TRUE (forwarded.unpack (in).ok ());
  EXPECT_EQ (forwarded.xml_text, text);
  packed_buffer out;
  ASSERT_TRUE (forwarded.pack (out).ok ());
  EXPECT_EQ (valid_bytes (out), valid_bytes (in));
}

// With neither a document nor a text, pack writes a text length of 1, a single zero byte and an
// empty block. unpack refuses that form, so such a message cannot be read back.
TEST (xml_message, message_without_document_or_text)
{
  xml_message_t empty;
  packed_buffer out;
  ASSERT_TRUE (empty.pack (out).ok ());
  EXPECT_EQ (valid_bytes (out), (bytes_t{1, 0, 0, 0, 0, 0, 0, 0, 0}));

  out.position = 0;
  xml_message_t received;
  EXPECT_EQ (received.unpack (out).code, RMT_ERROR_CANNOT_UNPACK_HEADER);
}

// Each failure leaves the block empty with no storage, and also a block length of 0xFFFFFFFF. The
// text is kept once the text part was read, and only the block failed. A text length of zero is
// refused like a cut one.
TEST (xml_message, unpack_failures)
{
  struct unpack_case
  {
    const char *what;
    bytes_t bytes;
    int code;
    std::string xml_text;
  };
  const bytes_t header = string_form ("<message/>");
  const unpack_case cases[] = {
    {"nothing", {}, RMT_ERROR_CANNOT_UNPACK_HEADER, ""},
    {"text length cut", {5, 0}, RMT_ERROR_CANNOT_UNPACK_HEADER, ""},
    {"zero text length", {0, 0, 0, 0, 0, 0, 0, 0}, RMT_ERROR_CANNOT_UNPACK_HEADER, ""},
    {"text length past the end", {200, 0, 0, 0, 'x'}, RMT_ERROR_CANNOT_UNPACK_HEADER, ""},
    {"block length missing", header, RMT_ERROR_CANNOT_UNPACK_DATA, "<message/>"},
    {"block length cut", concat (header, {1, 0}), RMT_ERROR_CANNOT_UNPACK_DATA, "<message/>"},
    {"block past the end", concat (header, {3, 0, 0, 0, 1, 2}), RMT_ERROR_CANNOT_UNPACK_DATA,
     "<message/>"},
    {"block length huge", concat (header, {0xFF, 0xFF, 0xFF, 0xFF, 1}), RMT_ERROR_CANNOT_UNPACK_DATA,
     "<message/>"},
    {"empty block", concat (header, {0, 0, 0, 0}), RMT_ERROR_OK, "<message/>"},
  };
  for (const unpack_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      packed_buffer in = buffer_holding (c.bytes);
      xml_message_t message;
      EXPECT_EQ (message.unpack (in).code, c.code);
      EXPECT_EQ (message.xml_text, c.xml_text);
      EXPECT_EQ (message.value_block.size, 0u);
      EXPECT_EQ (message.value_block.storage, nullptr);
    }
}

// A text that will not parse is emptied, but a document object is still left in place.
TEST (xml_message, parse_failure_empties_text_and_keeps_document)
{
  for (const char *text : {"<message><unclosed></message>", "not xml at all <", "<a></b>"})
    {
      SCOPED_TRACE (text);
      xml_message_t message;
      message.xml_text = text;
      EXPECT_EQ (message.parse_xml ().code, RMT_ERROR_CANNOT_UNPACK_XML);
      EXPECT_TRUE (message.xml_text.empty ());
      EXPECT_NE (message.document, nullptr);
    }
}

// The declaration, comments and processing instruction are dropped. The attribute value is
// decoded: &#x41; becomes A, &amp; becomes &, and the CR LF becomes one space, giving "aA& b".
TEST (xml_message, parse_drops_declaration_comments_and_instructions)
{
  xml_message_t message;
  message.xml_text =
    "<?xml version=\"1.0\"?><!-- note --><?pi x?>"
    "<message><variables><!-- c --><v type_name=\"a&#x41;&amp;\r\nb\"/></variables></message>";
  ASSERT_TRUE (message.parse_xml ().ok ());
  std::string value;
  ASSERT_TRUE (message.get_attribute (message.variable_node ("v", false), "type_name", value).ok ());
  EXPECT_EQ (value, "aA& b");
}

// Variables are looked up only under a root named message, so the same markup under another root
// finds nothing.
TEST (xml_message, other_root_has_no_variables)
{
  xml_message_t message;
  message.xml_text = "<other><variables><v type_name=\"int\"/></variables></other>";
  ASSERT_TRUE (message.parse_xml ().ok ());
  EXPECT_EQ (message.variable_node ("v", false), nullptr);
}

// A message packed into another message's value block, after an int32 already there, reads back
// from its offset. unpack leaves the outer position exactly at the end of the block.
TEST (xml_message, nested_message_packs_into_the_outer_block)
{
  xml_message_t inner;
  EXPECT_TRUE (inner.set_attribute (inner.variable_node ("year", true), "type_name", "int").ok ());
  inner.value_block.append_int32 (2021);

  xml_message_t outer;
  outer.value_block.append_int32 (5);
  uint64_t offset = outer.value_block.position;
  ASSERT_TRUE (inner.pack (outer.value_block).ok ());

  outer.value_block.position = offset;
  xml_message_t read_back;
  ASSERT_TRUE (read_back.unpack (outer.value_block).ok ());
  EXPECT_EQ (outer.value_block.position, outer.value_block.size);
  ASSERT_TRUE (read_back.parse_xml ().ok ());
  EXPECT_NE (read_back.variable_node ("year", false), nullptr);
  int32_t year = 0;
  ASSERT_TRUE (read_back.value_block.read_int32 (year));
  EXPECT_EQ (year, 2021);
}
