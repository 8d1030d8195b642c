/*
 * Keeps the process-wide list of event group factories and builds an event from its id by asking
 * each group in turn.
 */
#include "protocol/events/rmt_event_group.h"

void rmt_event_group_registry_t::append (std::unique_ptr<rmt_event_group_t> group)
{
  groups.push_back (std::move (group));
}

rmt_event_p rmt_event_group_registry_t::create (int32_t id) const
{
  // The first group that knows the id wins, so groups earlier in the list shadow later ones.
  for (const std::unique_ptr<rmt_event_group_t> &group : groups)
    if (rmt_event_p event = group->create (id))
      return event;
  return nullptr;
}

rmt_event_group_registry_t &rmt_event_groups ()
{
  // A function-local static is created on first call, so registration can run before any other
  // use.
  static rmt_event_group_registry_t registry;
  return registry;
}

rmt_event_p create_event_by_id (int32_t id)
{
  return rmt_event_groups ().create (id);
}
