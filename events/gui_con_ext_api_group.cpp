/*
 * Creates the GUI-connection group's events by id from the six joined class lists, whose ids are
 * checked at compile time to differ, and appends one group object to the global list.
 */
#include "events/gui_con_ext_api_group.h"

#include "events/gui_con_ext_api_classes.h"

static_assert (rmt_listed_event_ids_are_distinct (rmt_gui_con_ext_api_event_classes {}));

rmt_event_p rmt_gui_con_ext_api_group_t::create (int32_t id) const
{
  return rmt_create_listed_event (rmt_gui_con_ext_api_event_classes {}, id);
}

void register_gui_con_ext_api_event_group ()
{
  rmt_event_groups ().append (std::make_unique<rmt_gui_con_ext_api_group_t> ());
}
