/*
 * Provides the base protocol events: compiled instances of their class templates, a group that
 * creates an empty event from its wire id, and helpers that wrap an error record as an error event
 * or an answer message. The group must be appended to rmt_event_groups through
 * register_base_event_group before it can create these events there.
 */
#include "protocol/base_events.h"

#include <utility>

#include "protocol/event_class_impl.h"
#include "protocol/rmt_message.h"

// Explicit instantiations compile the template members from event_class_impl.h once, here, for
// each base event.
template class rmt_event_class<rmt_event_error>;
template class rmt_event_class<rmt_event_notification>;
template class rmt_event_class<rmt_event_api_version, rmt_event_t, rmt_with_callback>;
template class rmt_event_class<rmt_event_orvn_version, rmt_event_t, rmt_with_callback>;
template class rmt_event_class<rmt_event_set_job_id>;
template class rmt_event_class<rmt_event_check_api_version>;
template class rmt_event_class<rmt_event_register_actor, rmt_answer_flag_event_t>;

// Maps a wire id to a new, empty event of this group; ids outside the group give null.
rmt_event_p rmt_base_group_t::create (int32_t id) const
{
  switch (id)
    {
    case rmt_event_error::event_id:
      return rmt_event_error::create ();
    case rmt_event_notification::event_id:
      return rmt_event_notification::create ();
    case rmt_event_api_version::event_id:
      return rmt_event_api_version::create ();
    case rmt_event_orvn_version::event_id:
      return rmt_event_orvn_version::create ();
    case rmt_event_set_job_id::event_id:
      return rmt_event_set_job_id::create ();
    case rmt_event_check_api_version::event_id:
      return rmt_event_check_api_version::create ();
    case rmt_event_register_actor::event_id:
      return rmt_event_register_actor::create ();
    default:
      return nullptr;
    }
}

void register_base_event_group ()
{
  rmt_event_groups ().append (std::make_unique<rmt_base_group_t> ());
}

std::unique_ptr<rmt_event_error> make_error_event (const rmt_error_t &error, rmt_actor_id_t &peer,
                                                   int32_t request_number)
{
  auto event = std::make_unique<rmt_event_error> ();
  event->error = error;
  // std::exchange moves the peer into the event and resets the caller's variable to
  // rmt_no_actor_id, so the caller's peer is consumed.
  event->peer_actor_id = std::exchange (peer, rmt_no_actor_id);
  event->request_number = request_number;
  return event;
}

std::unique_ptr<rmt_message_t> make_error_answer_message (const rmt_error_t &error, rmt_actor_id_t &peer,
                                                          int32_t request_number)
{
  auto message = std::make_unique<rmt_message_t> ();
  // The event is a temporary: it is written into the message and destroyed when this statement
  // ends.
  make_error_event (error, peer, request_number)->write (*message);
  return message;
}
