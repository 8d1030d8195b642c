/*
 * Default bodies for the transport base: the connected flag read under the lock, a send_now that
 * moves nothing, and a frames_ended that ignores its count.
 */
#include "protocol/transport/abstract_transport.h"

abstract_transport::~abstract_transport () = default;

bool abstract_transport::is_connected () const
{
  spin_lock_guard guard (lock.get ());
  return connected;
}

rmt_error_t abstract_transport::send_now (const unsigned char *, int32_t, int32_t &sent)
{
  sent = 0;
  return rmt_error_t (transport_nothing_moved);
}

void abstract_transport::frames_ended (uint64_t) {}
