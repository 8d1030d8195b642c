/*
 * Sorts events for a serving connection, checking the answer flag before the id, and the id before
 * the direction.
 */
#include "protocol/connection/rmt_serving_event_separator.h"

#include "protocol/wire/event_ids.h"
#include "protocol/events/rmt_event.h"

bool rmt_serving_event_separator_t::is_for_answer_handler (bool incoming, const rmt_event_t &event) const
{
  if (event.has_answer_flag)
    return static_cast<const rmt_answer_flag_event_t &> (event).is_answer;
  if (event.id == RMT_EVENT_ERROR || event.id == RMT_EVENT_NOTIFICATION)
    return true;
  return !incoming;
}
