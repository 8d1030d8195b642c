/*
 * Instantiates the base event classes, checks at compile time that their ids are distinct, and
 * builds events by id, plus error answers from an error, a peer and a request number.
 */
#include "protocol/events/base_events.h"

#include <utility>

#include "protocol/events/base_event_classes.h"
#include "protocol/events/event_class_impl.h"
#include "protocol/events/rmt_message.h"

// Expands to one explicit instantiation per listed class, so the pattern's operations for this
// family are compiled only in this source file.
RMT_BASE_EVENT_CLASSES (RMT_INSTANTIATE_EVENT_CLASS)

static_assert (rmt_listed_event_ids_are_distinct (rmt_base_event_classes {}));

rmt_event_p rmt_base_group_t::create (int32_t id) const
{
  return rmt_create_listed_event (rmt_base_event_classes {}, id);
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
  // The caller's peer is consumed here and reads rmt_no_actor_id afterwards.
  event->peer_actor_id = std::exchange (peer, rmt_no_actor_id);
  event->request_number = request_number;
  return event;
}

std::unique_ptr<rmt_message_t> make_error_answer_message (const rmt_error_t &error, rmt_actor_id_t &peer,
                                                          int32_t request_number)
{
  auto message = std::make_unique<rmt_message_t> ();
  // An error event holds only a code and a text, which always write.
  (void) make_error_event (error, peer, request_number)->write (*message);
  return message;
}
