/*
 * Tests the outline, the text that set_event_id and write_variable print directly while a message
 * has no document. Its packed bytes must equal what a document holding the same writes packs,
 * including attribute escaping. Writes the outline cannot take must go through the document with
 * the same result, and outline text must parse back like any other. peek_outline_header reads the
 * event name and the offset of a leading is_answer flag only from text printed exactly as the
 * outline prints it. For any other form it refuses, or it reports no flag (-1) and leaves the rest
 * to a full parse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "protocol/wire/event_ids.h"
#include "foundation/packed_buffer.h"
#include "protocol/wire/typed_values.h"
#include "protocol/wire/xml_message.h"
#include "protocol/wire/xml_outline.h"

namespace
{

// The whole packed form, lengths and block included, as a string, so that two messages can be
// compared byte for byte.
std::string packed_text (const xml_message_t &message)
{
  packed_buffer out;
  EXPECT_TRUE (message.pack (out).ok ());
  return std::string (reinterpret_cast<const char *> (out.storage), out.size);
}

// The same writes into a message that starts from its outline and into one
// that has an (empty) document from the start, so that every write goes
// through the document: the packed bytes must not differ.
void expect_same_as_document (const std::function<void (xml_message_t &)> &write)
{
  // The reference starts with an empty document, so every write takes the document path, while the
  // outlined message starts with none.
  xml_message_t outlined;
  write (outlined);
  xml_message_t reference;
  reference.document = std::make_unique<pugi::xml_document> ();
  write (reference);
  EXPECT_EQ (packed_text (outlined), packed_text (reference));
}

} // namespace

// After the writes the outlined message still has no document, so its bytes came from the outline.
// Matching the reference then shows that the two print alike.
TEST (xml_outline, prints_what_the_document_prints)
{
  struct case_t
  {
    const char *name;
    std::function<void (xml_message_t &)> write;
  };
  const std::vector<case_t> cases = {
    {"event id alone", [] (xml_message_t &m) { m.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STOP")); }},
    {"an id without a name", [] (xml_message_t &m) { m.set_event_id (-7); }},
    {"variables of several types",
     [] (xml_message_t &m) {
       m.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
       EXPECT_TRUE (m.write_variable<bool> ("is_answer", true).ok ());
       EXPECT_TRUE (m.write_variable<int32_t> ("state", 4).ok ());
       EXPECT_TRUE (m.write_variable ("values", std::vector<double> {1, 2}).ok ());
       EXPECT_TRUE (m.write_variable ("names", std::vector<std::string> {"a"}).ok ());
       EXPECT_TRUE (m.write_variable<std::string> ("text", "x").ok ());
     }},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      expect_same_as_document (c.write);
      xml_message_t outlined;
      c.write (outlined);
      EXPECT_EQ (outlined.document, nullptr); // printed without one
    }
}

// Type names with every byte from 1 to 127, C++ template text, the XML special characters and an
// empty string go both into the event name and into type_name. The outline's packed bytes must
// equal the same number of leading bytes of the document's packed form.
TEST (xml_outline, escapes_attribute_values_as_the_document_does)
{
  std::string every_byte;
  for (int c = 1; c < 128; ++c)
    every_byte += char (c);
  for (const std::string &type_name : {every_byte, std::string ("std::map<std::string,int>"), std::string ("a&b\"c'd>e"),
                                       std::string ()})
    {
      SCOPED_TRACE (type_name);
      xml_outline_t outline;
      ASSERT_TRUE (outline.set_event_name (type_name));
      ASSERT_TRUE (outline.begin_variable ("v", type_name));
      // 12 here matches the data_offset of "12" set on the document below.
      outline.set_offset (12);
      xml_message_t document;
      ASSERT_TRUE (document.set_attribute (document.event_id_node (true), "event_id", type_name.c_str ()).ok ());
      xml_element_t element = document.variable_node ("v", true);
      ASSERT_TRUE (document.set_attribute (element, "type_name", type_name.c_str ()).ok ());
      ASSERT_TRUE (document.set_attribute (element, "data_offset", "12").ok ());
      packed_buffer out;
      outline.pack (out);
      EXPECT_EQ (std::string (reinterpret_cast<const char *> (out.storage), out.size),
                 packed_text (document).substr (0, out.size));
    }
}

// Each case is a write that the outline does not print itself: a repeated variable name, the event
// id after a variable, a second event id, a name with a hyphen, and an element lookup between
// writes. Whatever path each takes, the bytes must equal the document's.
TEST (xml_outline, writes_it_cannot_take_go_through_the_document_with_the_same_result)
{
  struct case_t
  {
    const char *name;
    std::function<void (xml_message_t &)> write;
  };
  const std::vector<case_t> cases = {
    {"a name used twice",
     [] (xml_message_t &m) {
       m.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
       EXPECT_TRUE (m.write_variable<int32_t> ("a", 1).ok ());
       EXPECT_TRUE (m.write_variable<double> ("a", 2).ok ());
       EXPECT_TRUE (m.write_variable<int32_t> ("b", 3).ok ());
     }},
    {"the event id after a variable",
     [] (xml_message_t &m) {
       EXPECT_TRUE (m.write_variable<int32_t> ("a", 1).ok ());
       m.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
     }},
    {"two event ids",
     [] (xml_message_t &m) {
       m.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
       m.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STOP"));
     }},
    {"a name that is not an identifier",
     [] (xml_message_t &m) {
       m.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
       EXPECT_TRUE (m.write_variable<int32_t> ("a", 1).ok ());
       EXPECT_TRUE (m.write_variable<int32_t> ("b-c", 2).ok ());
     }},
    {"an element asked for in between",
     [] (xml_message_t &m) {
       m.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
       EXPECT_TRUE (m.write_variable<int32_t> ("a", 1).ok ());
       EXPECT_NE (m.variable_node ("a", false), nullptr);
       EXPECT_TRUE (m.write_variable<int32_t> ("b", 2).ok ());
     }},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      expect_same_as_document (c.write);
    }
}

// Text printed by the outline, including an escaped string value, reads back through unpack,
// parse_xml and read_variable with the values written.
TEST (xml_outline, its_text_reads_back_like_any_other)
{
  xml_message_t written;
  written.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
  ASSERT_TRUE (written.write_variable<int32_t> ("state", 4).ok ());
  ASSERT_TRUE (written.write_variable<std::string> ("text", "a<b&c\"d").ok ());
  packed_buffer out;
  ASSERT_TRUE (written.pack (out).ok ());
  out.position = 0;
  xml_message_t read;
  ASSERT_TRUE (read.unpack (out).ok ());
  ASSERT_TRUE (read.parse_xml ().ok ());
  EXPECT_EQ (read.event_name (), "RMT_EVENT_STATE");
  int32_t state = 0;
  std::string text;
  ASSERT_TRUE (read.read_variable ("state", state).ok ());
  ASSERT_TRUE (read.read_variable ("text", text).ok ());
  EXPECT_EQ (state, 4);
  EXPECT_EQ (text, "a<b&c\"d");
}

// answer has is_answer as its first variable, flagged has it second, and plain has no variables.
TEST (xml_outline, the_header_is_peeked_only_from_text_printed_as_an_outline_prints)
{
  xml_message_t flagged;
  flagged.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
  ASSERT_TRUE (flagged.write_variable<int32_t> ("first", 1).ok ());
  ASSERT_TRUE (flagged.write_variable<bool> ("is_answer", true).ok ());
  xml_message_t answer;
  answer.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STATE"));
  ASSERT_TRUE (answer.write_variable<bool> ("is_answer", true).ok ());
  ASSERT_TRUE (answer.write_variable<int32_t> ("state", 4).ok ());
  xml_message_t plain;
  plain.set_event_id (rmt_event_id_by_name ("RMT_EVENT_STOP"));

  // Drops the four-byte length at the front and the last byte of the packed form.
  auto text_of = [] (const xml_message_t &m) { return packed_text (m).substr (4, packed_text (m).size () - 5); };
  std::string_view name;
  // Starts at 99, so that the 0 below shows the offset was written.
  int32_t offset = 99;
  // Kept in named strings, because name is a string_view into the text it was peeked from.
  const std::string answer_text = text_of (answer);
  ASSERT_TRUE (peek_outline_header (answer_text, name, offset));
  EXPECT_EQ (name, "RMT_EVENT_STATE");
  EXPECT_EQ (offset, 0);
  const std::string flagged_text = text_of (flagged);
  ASSERT_TRUE (peek_outline_header (flagged_text, name, offset));
  EXPECT_EQ (offset, -1); // the flag is not the first variable
  const std::string plain_text = text_of (plain);
  ASSERT_TRUE (peek_outline_header (plain_text, name, offset));
  EXPECT_EQ (name, "RMT_EVENT_STOP");
  EXPECT_EQ (offset, -1);

  // Changes the first occurrence of from in the answer text, giving texts that differ from the
  // printed form in one detail each.
  auto replaced = [&] (const std::string &from, const std::string &to) {
    std::string text = answer_text;
    text.replace (text.find (from), from.size (), to);
    return text;
  };
  // Refused: an empty text, another root, a changed indent, no declaration, an entity in the event
  // name, and single quotes.
  for (const std::string &other :
       {std::string (), std::string ("<message/>"), replaced (" <event_id", "  <event_id"),
        replaced ("<?xml version=\"1.0\"?>\n", ""), replaced ("RMT_EVENT_STATE", "RMT&amp;STATE"),
        replaced ("event_id=\"", "event_id='")})
    {
      SCOPED_TRACE (other);
      EXPECT_FALSE (peek_outline_header (other, name, offset));
    }
  // A flag in a form the outline does not print is left to the parse.
  for (const std::string &odd_flag : {replaced ("data_offset=\"0\"", "data_offset=\"00\""),
                                      replaced ("data_offset=\"0\"", "data_offset=\"-0\""),
                                      replaced ("type_name=\"bool\"", "type_name=\"int\""),
                                      replaced ("data_offset=\"0\" />", "data_offset=\"0\" x=\"1\" />")})
    {
      SCOPED_TRACE (odd_flag);
      ASSERT_TRUE (peek_outline_header (odd_flag, name, offset));
      EXPECT_EQ (offset, -1);
    }
}
