/*
 * Supplies the base behaviour of every event: envelope copying between an event and its message,
 * default answers to the virtual hooks, and error answers that take the event's own request number
 * and peer. Classes that deliver answer values override the hooks; read_envelope must pass before
 * a class reads its variables.
 */
#include "protocol/events/rmt_event.h"

#include "protocol/events/base_events.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"

rmt_event_t::rmt_event_t (int32_t id_, rmt_role_bits_t role_bits_, uint8_t has_answer_flag_)
  : id (id_), role_bits (role_bits_), has_answer_flag (has_answer_flag_)
{
}

rmt_event_t::rmt_event_t (int32_t id_, rmt_role_bits_t role_bits_)
  : rmt_event_t (id_, role_bits_, 0)
{
}

rmt_event_t::~rmt_event_t ()
{
  peer_actor_id = rmt_no_actor_id;
}

rmt_error_t rmt_event_t::apply_answer ()
{
  return rmt_error_t ();
}

bool rmt_event_t::keeps_listening () const
{
  return false;
}

rmt_error_t rmt_event_t::take_answer_target (const rmt_event_t &)
{
  return rmt_error_t ();
}

rmt_error_t rmt_event_t::merge_answer (rmt_event_t &)
{
  return rmt_error_t (RMT_ERROR_SHOULD_NOT_BE_CALLED);
}

bool rmt_event_t::limits_answer_lists () const
{
  return false;
}

void rmt_event_t::take_answer_limits (const rmt_event_t &)
{
}

void rmt_event_t::write_envelope (rmt_message_t &message) const
{
  message.set_event_id (id);
  message.request_number = request_number;
  message.peer_actor_id = peer_actor_id;
}

rmt_error_t rmt_event_t::read_envelope (rmt_message_t &message)
{
  // The message's id is cast to int32_t before it is compared with the event's id.
  if (static_cast<int32_t> (message.get_event_id (nullptr)) != id)
    return rmt_error_t (RMT_ERROR_INVALID_ID);
  // The header numbers are taken only after the id matched, so a mismatch leaves the event
  // unchanged.
  request_number = message.request_number;
  peer_actor_id = message.peer_actor_id;
  return rmt_error_t ();
}

rmt_event_p rmt_event_t::make_error_answer (const rmt_error_t &error) const
{
  rmt_actor_id_t peer = peer_actor_id;
  return make_error_event (error, peer, request_number);
}
