#include "stand_in/counted_transport.h"

#include <utility>

counted_transport_t::counted_transport_t (std::unique_ptr<abstract_transport> wrapped_, traffic_clock_t &traffic_)
  : wrapped (std::move (wrapped_)), traffic (traffic_)
{
  follow_connected ();
}

rmt_error_t counted_transport_t::send (const unsigned char *data, int32_t length, int32_t &sent)
{
  sent = 0;
  rmt_error_t result = wrapped->send (data, length, sent);
  return counted (std::move (result), length);
}

rmt_error_t counted_transport_t::send_now (const unsigned char *data, int32_t length, int32_t &sent)
{
  sent = 0;
  rmt_error_t result = wrapped->send_now (data, length, sent);
  return counted (std::move (result), length);
}

rmt_error_t counted_transport_t::receive (unsigned char *buffer, int32_t length, int32_t &received)
{
  received = 0;
  rmt_error_t result = wrapped->receive (buffer, length, received);
  return counted (std::move (result), length);
}

void counted_transport_t::close ()
{
  wrapped->close ();
  follow_connected ();
}

rmt_error_t counted_transport_t::counted (rmt_error_t result, int32_t asked)
{
  if (asked > 0)
    (void) traffic.count (uint64_t (asked));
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
