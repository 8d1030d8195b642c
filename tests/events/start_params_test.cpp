/*
 * Tests how an rmt_start_params record is written and read, both as a packed block that holds a
 * nested XML message and as a named variable of an event message. The helpers in the anonymous
 * namespace either write a record and unpack its nested message, or build a nested message by
 * hand, pack it and read a record back from it. The tests use these to check which variables
 * appear and which error codes come back. Every read starts from earlier_record, a record unlike
 * any that is written, so a field that a read skips, or changes on failure, shows up.
 */
#include <gtest/gtest.h>

#include <string>

#include "event_test_support.h"
#include "events/start_params.h"
#include "protocol/wire/api_enumerations.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/typed_variables.h"
#include "protocol/wire/xml_message.h"

namespace
{

// A record's nested message, unpacked from where the writer put it.
xml_message_t nested_message_of (const rmt_start_params &params)
{
  packed_buffer block;
  EXPECT_TRUE (write_rmt_start_params (block, params).ok ());
  // Rewind so that unpack starts at the beginning of the block instead of where the writer left
  // position.
  block.position = 0;
  xml_message_t nested;
  EXPECT_TRUE (nested.unpack (block).ok ());
  // The XML must be parsed before nested_variables walks the document's nodes.
  EXPECT_TRUE (nested.parse_xml ().ok ());
  return nested;
}

std::string nested_variables (const rmt_start_params &params)
{
  xml_message_t nested = nested_message_of (params);
  std::string list;
  // The names are joined with single spaces in document order, e.g. "nodes_count queue_name ...".
  for (pugi::xml_node variable : nested.document->child ("message").child ("variables").children ())
    list += std::string (list.empty () ? "" : " ") + variable.name ();
  return list;
}

// The record read back from a nested message built by `build`.
template <class Build>
rmt_error_t read_built (Build build, rmt_start_params &out)
{
  xml_message_t nested;
  build (nested);
  packed_buffer block;
  EXPECT_TRUE (nested.pack (block).ok ());
  block.position = 0;
  // The error is returned instead of asserted, so callers can compare its code.
  return read_rmt_start_params (block, out);
}

// Writes the four variables the reader requires; the empty middle entry of task_params checks that
// empty entries survive.
void write_required (xml_message_t &nested)
{
  EXPECT_TRUE (nested.write_variable ("nodes_count", int32_t (3)).ok ());
  EXPECT_TRUE (nested.write_variable ("queue_name", std::string ("q")).ok ());
  EXPECT_TRUE (nested.write_variable ("task_params", std::vector<std::string> {"a", "", "c"}).ok ());
  EXPECT_TRUE (nested.write_variable ("model_path", std::string ("m.data")).ok ());
}

rmt_start_params earlier_record ()
{
  // Every field differs from the defaults and from the cases, so any field that a read copies or
  // leaves alone is visible.
  return rmt_start_params (9, "old", "v9", "u9", {"x"}, "old.data", 2);
}

}

TEST (rmt_start_params, optional_variables_are_written_only_when_set)
{
  struct layout_case
  {
    rmt_start_params params;
    const char *variables;
  };
  // The five variables in the first row are always written. The second row (user "user", open mode
  // 4) adds only user_version_suffix. The third row (version "v", open mode 0) adds version_suffix
  // and gui_open_mode, so with mode 4 gui_open_mode is left out.
  const layout_case cases[] = {
    {rmt_start_params (), "nodes_count queue_name task_params model_path launch_gui"},
    {rmt_start_params (1, "", "", "user", {}, "", 4),
     "nodes_count queue_name task_params model_path launch_gui user_version_suffix"},
    {rmt_start_params (1, "", "v", "", {}, "", 0),
     "nodes_count queue_name task_params model_path launch_gui version_suffix gui_open_mode"},
  };
  for (const layout_case &c : cases)
    {
      SCOPED_TRACE (c.variables);
      EXPECT_EQ (nested_variables (c.params), c.variables);
      packed_buffer block;
      ASSERT_TRUE (write_rmt_start_params (block, c.params).ok ());
      block.position = 0;
      // Starting from a full, different record shows that a read replaces the optional fields even
      // when their variables are absent.
      rmt_start_params read = earlier_record ();
      ASSERT_TRUE (read_rmt_start_params (block, read).ok ());
      EXPECT_EQ (read, c.params);
    }
}

TEST (rmt_start_params, open_mode_travels_by_name)
{
  xml_message_t nested = nested_message_of (rmt_start_params (1, "", "", "", {}, "", 0));
  // Starting at INVALID shows that the read really set the mode.
  Orvapi_gui_open_mode_t mode = Orvapi_GUI_OPEN_MODE__INVALID;
  ASSERT_TRUE (nested.read_variable ("gui_open_mode", mode).ok ());
  EXPECT_EQ (mode, Orvapi_GUI_OPEN_MODE__CALCULATION);
}

TEST (rmt_start_params, launch_gui_is_never_read)
{
  rmt_start_params read;
  ASSERT_TRUE (read_built (
                 [] (xml_message_t &nested) {
                   write_required (nested);
                   EXPECT_TRUE (nested.write_variable ("launch_gui", int32_t (1)).ok ());
                 },
                 read)
                 .ok ());
  // The written launch_gui of 1 is ignored and the record keeps its default; 4 is the open mode a
  // read gives when gui_open_mode is absent.
  EXPECT_EQ (read, rmt_start_params (3, "q", "", "", {"a", "", "c"}, "m.data", 4));
}

TEST (rmt_start_params, failed_reads_leave_the_record_as_it_was)
{
  struct failure_case
  {
    const char *what;
    void (*build) (xml_message_t &);
    int code;
  };
  const failure_case cases[] = {
    {"model path missing",
     [] (xml_message_t &nested) {
       EXPECT_TRUE (nested.write_variable ("nodes_count", int32_t (3)).ok ());
       EXPECT_TRUE (nested.write_variable ("queue_name", std::string ("q")).ok ());
       EXPECT_TRUE (nested.write_variable ("task_params", std::vector<std::string> {}).ok ());
     },
     RMT_ERROR_NULL_NODE},
    {"optional variable of another type",
     [] (xml_message_t &nested) {
       write_required (nested);
       EXPECT_TRUE (nested.write_variable ("version_suffix", int32_t (5)).ok ());
     },
     RMT_ERROR_WRONG_TYPE},
    {"open mode outside the enumeration",
     [] (xml_message_t &nested) {
       write_required (nested);
       EXPECT_TRUE (nested.write_variable ("gui_open_mode", Orvapi_GUI_OPEN_MODE__INVALID).ok ());
     },
     RMT_ERROR_BUFFER_WRONG_ENUM},
  };
  for (const failure_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      rmt_start_params read = earlier_record ();
      // Each failure must report its own code and leave the earlier record whole, including fields
      // read before the failing one.
      EXPECT_EQ (read_built (c.build, read).code, c.code);
      EXPECT_EQ (read, earlier_record ());
    }
}

TEST (rmt_start_params, as_a_variable_of_an_event_message)
{
  rmt_start_params params (2, "queue", "v1", "", {"--input=a.data"}, "a.data", 1);
  xml_message_t message;
  // A plain variable written first lets the test read it as a record and expect a type error.
  EXPECT_TRUE (message.write_variable ("before", int32_t (1)).ok ());
  ASSERT_TRUE (write_start_params_variable (message, "script_params", params).ok ());
  rmt_start_params read;
  ASSERT_TRUE (read_start_params_variable (message, "script_params", read).ok ());
  EXPECT_EQ (read, params);
  int32_t other = 0;
  // The record variable carries its own type, so reading it as int32_t fails.
  EXPECT_EQ (message.read_variable ("script_params", other).code, RMT_ERROR_WRONG_TYPE);
  EXPECT_EQ (read_start_params_variable (message, "before", read).code, RMT_ERROR_WRONG_TYPE);
}

TEST (rmt_start_params, an_offset_past_the_block_fails_at_the_first_variable)
{
  xml_message_t message;
  // Only the type name and a data offset of 4000 are set, with no packed data behind them, so
  // reading the first variable finds no node.
  xml_element_t element = message.variable_node ("script_params", true);
  EXPECT_TRUE (message.set_attribute (element, "type_name", "rmt_start_params").ok ());
  EXPECT_TRUE (message.set_attribute (element, "data_offset", "4000").ok ());
  rmt_start_params read = earlier_record ();
  EXPECT_EQ (read_start_params_variable (message, "script_params", read).code, RMT_ERROR_NULL_NODE);
  EXPECT_EQ (read, earlier_record ());
}
