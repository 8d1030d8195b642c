#pragma once

#include <memory>

#include "protocol/wire/actor_type.h"
#include "protocol/events/rmt_event.h"
#include "protocol/wire/xml_message.h"

class rmt_event_error;

// The protocol message of one event: the XML message with its value block
// and request number, plus the peer actor id. The request number and the
// peer actor id travel in the frame header, not in the XML. A message
// belongs to one thread at a time.
class rmt_message_t : public xml_message_t
{
public:
  rmt_actor_id_t peer_actor_id = rmt_no_actor_id;

  rmt_message_t () = default;
  rmt_message_t (rmt_message_t &&) noexcept = default;
  rmt_message_t &operator= (rmt_message_t &&) noexcept = default;
  // Sets peer_actor_id back to -1.
  ~rmt_message_t ();

  // An error event answering this received message: its request number and
  // its peer, with a copy of the error.
  std::unique_ptr<rmt_event_error> make_error_event (const rmt_error_t &error) const;
  // A new message into which such an error event has been written.
  std::unique_ptr<rmt_message_t> make_error_answer (const rmt_error_t &error) const;
};

// The body length of the frame that `event` travels in (frame_body_length),
// found by writing it into a message whose value block only counts
// (packed_buffer::counts_only): no value is copied and nothing large is
// allocated; the cost is a walk over the event's values (none for lists of
// numbers). The write's failure is returned with `length` unset; a value
// too long for its length field gives a length above any frame's.
rmt_error_t measure_frame_body_length (const rmt_event_t &event, uint64_t &length);
