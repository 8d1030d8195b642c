/*
 * Tests the event id header. set_event_id stores the id's name in an event_id attribute of its own
 * element, and get_event_id maps that name back. When no id can be found, get_event_id returns 190
 * and reports why through an optional error. event_name gives the text used in logs. Messages go
 * through test_messages::transmitted before they are read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/wire/event_ids.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/test_messages.h"
#include "protocol/wire/xml_message.h"

namespace
{

void set_name (xml_message_t &message, const char *name)
{
  // Writes the attribute text directly, skipping set_event_id's id-to-name mapping, so that names
  // no id has can be placed in the header.
  EXPECT_TRUE (message.set_attribute (message.event_id_node (true), "event_id", name).ok ());
}

struct header_case
{
  const char *label;
  std::function<void (xml_message_t &)> write;
  uint32_t id;
  int code;
  const char *text;
  const char *log_name;
};

// Outcomes: a second set_event_id keeps the first name, and an unnamed id such as 10 goes out as
// the empty name and reads back as 190 with code 29. A bare element gives code 23 with no text. A
// missing element gives code 19.
const header_case header_cases[] = {
  {"listed id", [] (xml_message_t &m) { m.set_event_id (RMT_EVENT_GET_WELL_PARAMS); }, 84, 0, nullptr,
   "RMT_EVENT_GET_WELL_PARAMS"},
  {"id without a class", [] (xml_message_t &m) { m.set_event_id (22); }, 22, 0, nullptr, "RMT_EVENT_MODEL_PATH"},
  {"second name is ignored",
   [] (xml_message_t &m) {
     m.set_event_id (RMT_EVENT_STOP);
     m.set_event_id (RMT_EVENT_RUN_TO_DATE);
   },
   2, 0, nullptr, "RMT_EVENT_STOP"},
  {"id without a name", [] (xml_message_t &m) { m.set_event_id (10); }, 190, 29,
   "cannot define event id by string ''", ""},
  {"lower case", [] (xml_message_t &m) { set_name (m, "rmt_event_stop"); }, 190, 29,
   "cannot define event id by string 'rmt_event_stop'", "rmt_event_stop"},
  {"trailing blank", [] (xml_message_t &m) { set_name (m, "RMT_EVENT_STOP "); }, 190, 29,
   "cannot define event id by string 'RMT_EVENT_STOP '", "RMT_EVENT_STOP "},
  {"element without the attribute", [] (xml_message_t &m) { m.event_id_node (true); }, 190, 23, nullptr,
   "Unknown event"},
  {"no event_id element", [] (xml_message_t &m) { m.variable_node ("x", true); }, 190, 19,
   "cannot find event id in xml header", "Unknown event"},
};

}

TEST (event_id_header, names_written_and_read_back)
{
  for (const header_case &c : header_cases)
    {
      SCOPED_TRACE (c.label);
      xml_message_t sent;
      c.write (sent);
      xml_message_t message = test_messages::transmitted (sent);

      // The stale error is overwritten in every case. On success it becomes code 0 with a null
      // text.
      rmt_error_t error (RMT_ERROR_TIMEOUT, "stale");
      EXPECT_EQ (message.get_event_id (&error), c.id);
      EXPECT_EQ (error.code, c.code);
      if (c.text)
        EXPECT_STREQ (error.text, c.text);
      else
        EXPECT_EQ (error.text, nullptr);

      // Passing a null error pointer must give the same id.
      EXPECT_EQ (message.get_event_id (nullptr), c.id);
      EXPECT_EQ (message.event_name (), c.log_name);
    }
}

TEST (event_id_header, message_without_document)
{
  xml_message_t message;
  std::string name = "kept";
  // Without an XML document, read_event_name fails with RMT_ERROR_CANNOT_UNPACK_XML and leaves the
  // name unchanged.
  rmt_error_t result = message.read_event_name (name);
  EXPECT_EQ (result.code, RMT_ERROR_CANNOT_UNPACK_XML);
  EXPECT_EQ (name, "kept");
  EXPECT_EQ (message.get_event_id (nullptr), 190u);
  EXPECT_EQ (message.event_name (), "Unknown event");
  // Reading created nothing.
  EXPECT_EQ (message.event_id_node (false), nullptr);
}

TEST (event_id_header, event_id_comes_first_in_the_xml)
{
  xml_message_t message;
  message.set_event_id (RMT_EVENT_GET_LOCAL_DISPATHCER_LOGS);
  message.variable_node ("x", true);
  packed_buffer frame;
  ASSERT_TRUE (message.pack (frame).ok ());
  // The packed frame's text is read as a NUL-terminated string starting four bytes into the
  // storage.
  std::string text (reinterpret_cast<const char *> (frame.storage) + 4);
  size_t header = text.find ("<event_id event_id=\"RMT_EVENT_GET_LOCAL_DISPATHCER_LOGS\" />");
  ASSERT_NE (header, std::string::npos) << text;
  // The event_id element must come before the variables element.
  EXPECT_LT (header, text.find ("<variables>"));
}
