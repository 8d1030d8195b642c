/*
 * Registers an event group whose create builds, by id, any of the dispatcher classes, after
 * checking at compile time that no two listed classes share an id.
 */
#include "events/dispatcher_group.h"

#include "events/dispatcher_classes.h"

static_assert (rmt_listed_event_ids_are_distinct (rmt_dispatcher_event_classes {}));

rmt_event_p rmt_dispatcher_group_t::create (int32_t id) const
{
  return rmt_create_listed_event (rmt_dispatcher_event_classes {}, id);
}

void register_dispatcher_event_group ()
{
  rmt_event_groups ().append (std::make_unique<rmt_dispatcher_group_t> ());
}
