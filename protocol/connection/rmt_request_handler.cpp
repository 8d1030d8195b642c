/*
 * Routes each incoming request: one whose role bits meet role_mask goes to request_queue with its
 * measured size, then on_request_queued runs; any other is refused with an error answer through
 * the send queue. has_room and wait_for_room let the receiver pause while that queue holds too
 * many bytes.
 */
#include "protocol/connection/rmt_request_handler.h"

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"

void rmt_request_handler_t::handle (rmt_event_p event)
{
  if (!event)
    return;
  if ((event->role_bits & role_mask) != 0)
    {
      uint64_t bytes = 0;
      // Measured only when a bound is set, so an unbounded queue adds 0 bytes per request.
      if (max_waiting_request_bytes > 0)
        (void) measure_frame_body_length (*event, bytes);
      request_queue.push (std::move (event), bytes);
      on_request_queued ();
      return;
    }
  (void) send_answer (std::move (event), rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT)); // only queues
}

void rmt_request_handler_t::on_request_queued ()
{
}

bool rmt_request_handler_t::has_room ()
{
  // Uses <=, so a queue exactly at the bound still has room: bound 100, 100 bytes waiting gives
  // true.
  return max_waiting_request_bytes == 0 || request_queue.bytes () <= max_waiting_request_bytes;
}

bool rmt_request_handler_t::wait_for_room (std::chrono::milliseconds wait)
{
  return max_waiting_request_bytes == 0 || request_queue.wait_for_bytes (max_waiting_request_bytes, wait);
}

rmt_error_t rmt_request_handler_t::send_answer (rmt_event_p request, const rmt_error_t &error)
{
  if (!request || !send_queue)
    return rmt_error_t ();
  if (!error.ok ())
    {
      send_queue->push (request->make_error_answer (error));
      return rmt_error_t ();
    }
  if (request->has_answer_flag)
    static_cast<rmt_answer_flag_event_t &> (*request).is_answer = true;
  send_queue->push (std::move (request));
  return rmt_error_t ();
}
