/*
 * Instantiates the eight external-GUI event classes, checks at compile time that their ids differ,
 * and creates them by id for the group that register_gui_ext_api_event_group appends.
 */
#include "events/gui_ext_api_events.h"

#include "events/gui_ext_api_classes.h"
#include "protocol/events/event_class_impl.h"

RMT_GUI_EXT_API_EVENT_CLASSES (RMT_INSTANTIATE_EVENT_CLASS)

static_assert (rmt_listed_event_ids_are_distinct (rmt_gui_ext_api_event_classes {}));

rmt_event_p rmt_gui_ext_api_group_t::create (int32_t id) const
{
  return rmt_create_listed_event (rmt_gui_ext_api_event_classes {}, id);
}

void register_gui_ext_api_event_group ()
{
  rmt_event_groups ().append (std::make_unique<rmt_gui_ext_api_group_t> ());
}
