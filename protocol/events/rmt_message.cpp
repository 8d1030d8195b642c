#include "protocol/events/rmt_message.h"

#include "protocol/events/base_events.h"

rmt_message_t::~rmt_message_t ()
{
  peer_actor_id = rmt_no_actor_id;
}

std::unique_ptr<rmt_event_error> rmt_message_t::make_error_event (const rmt_error_t &error) const
{
  rmt_actor_id_t peer = peer_actor_id;
  return ::make_error_event (error, peer, request_number);
}

std::unique_ptr<rmt_message_t> rmt_message_t::make_error_answer (const rmt_error_t &error) const
{
  rmt_actor_id_t peer = peer_actor_id;
  return make_error_answer_message (error, peer, request_number);
}
