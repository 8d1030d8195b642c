/*
 * Implements rmt_message_t's error answers and the measurement of a frame's body length by a dry
 * write.
 */
#include "protocol/events/rmt_message.h"

#include <limits>
#include <stdexcept>

#include "protocol/events/base_events.h"
#include "protocol/wire/wire_frame.h"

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

rmt_error_t measure_frame_body_length (const rmt_event_t &event, uint64_t &length)
{
  rmt_message_t message;
  // In counting mode the value block records sizes only, so the write copies no values.
  message.value_block.counts_only = true;
  try
    {
      rmt_error_t written = event.write (message);
      if (!written.ok ())
        return written;
    }
  catch (const std::length_error &)
    {
      length = std::numeric_limits<uint64_t>::max ();
      return rmt_error_t ();
    }
  // The length comes from the counted sizes of the dry write.
  length = frame_body_length (message);
  return rmt_error_t ();
}
