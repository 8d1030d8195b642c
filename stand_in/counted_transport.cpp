/*
 * Wraps another transport so that every call passes through unchanged, then refreshes the
 * connected flag from it. Each finished frame's size goes to the traffic clock together with the
 * bytes waiting beside it.
 */
#include "stand_in/counted_transport.h"

#include <utility>

counted_transport_t::counted_transport_t (std::unique_ptr<abstract_transport> wrapped_, traffic_clock_t &traffic_,
                                          waiting_bytes_t waiting_)
  : wrapped (std::move (wrapped_)), traffic (traffic_), waiting (std::move (waiting_))
{
  // Takes the wrapped transport's state at once, so a transport handed over already closed shows
  // as closed before its first call.
  follow_connected ();
}

rmt_error_t counted_transport_t::send (const unsigned char *data, int32_t length, int32_t &sent)
{
  // The count is zeroed first, so a caller never reads an earlier call's value from it.
  sent = 0;
  return followed (wrapped->send (data, length, sent));
}

rmt_error_t counted_transport_t::send_now (const unsigned char *data, int32_t length, int32_t &sent)
{
  sent = 0;
  return followed (wrapped->send_now (data, length, sent));
}

rmt_error_t counted_transport_t::receive (unsigned char *buffer, int32_t length, int32_t &received)
{
  received = 0;
  return followed (wrapped->receive (buffer, length, received));
}

void counted_transport_t::close ()
{
  wrapped->close ();
  follow_connected ();
}

void counted_transport_t::frames_ended (uint64_t bytes)
{
  // A large frame, or a transport built without `waiting`, counts 0 waiting bytes, so the callback
  // runs only for small frames.
  const bool large = bytes >= traffic_clock_t::large_bytes;
  (void) traffic.count_frame_end (bytes, large || !waiting ? 0 : waiting ());
}

rmt_error_t counted_transport_t::followed (rmt_error_t result)
{
  follow_connected ();
  return result;
}

void counted_transport_t::follow_connected ()
{
  // Read under this transport's lock, so that a look taken before another
  // thread's close is never stored after that close's own.
  spin_lock_guard guard (lock.get ());
  connected = wrapped->is_connected ();
}
