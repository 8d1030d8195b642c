/*
 * Gives xml_message_t its event id, written as the event's name. Before a document exists the name
 * goes into the header outline; otherwise it becomes an attribute of the event-id element. The id
 * is read back by looking the name up.
 */
#include <fmt/format.h>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/event_ids.h"
#include "protocol/wire/xml_message.h"

namespace
{

const char *const event_id_attribute = "event_id";

}

void xml_message_t::set_event_id (int32_t id)
{
  const char *name = rmt_event_name (id);
  // When set_event_name returns true, the outline holds the name and no element is touched;
  // otherwise the attribute path below is taken.
  if (!document && outline.set_event_name (name ? name : ""))
    return;
  // The element is created when missing, so this cannot fail.
  (void) set_attribute (event_id_node (true), event_id_attribute, name);
}

rmt_error_t xml_message_t::read_event_name (std::string &name)
{
  xml_element_t element = event_id_node (false);
  if (!element)
    return rmt_error_t (RMT_ERROR_CANNOT_UNPACK_XML, "cannot find event id in xml header");
  return get_attribute (element, event_id_attribute, name);
}

uint32_t xml_message_t::get_event_id (rmt_error_t *error)
{
  std::string name;
  rmt_error_t result = read_event_name (name);
  // rmt_event_id_count stays the result on any failure, so a caller receives an out-of-range id
  // together with the error.
  int32_t id = rmt_event_id_count;
  if (result.ok ())
    {
      id = rmt_event_id_by_name (name);
      if (id == rmt_event_id_count)
        result = make_error_with_text (RMT_ERROR_UNSUPPORTED_EVENT,
                                       fmt::format ("cannot define event id by string '{}'", name));
    }
  if (error)
    *error = std::move (result);
  return static_cast<uint32_t> (id);
}

std::string xml_message_t::event_name ()
{
  std::string name;
  if (!read_event_name (name).ok ())
    return "Unknown event";
  return name;
}
