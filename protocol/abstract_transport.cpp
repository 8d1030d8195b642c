/*
 * Out-of-line destructor, and the connected flag read under the spin lock.
 */
#include "protocol/abstract_transport.h"

abstract_transport::~abstract_transport () = default;

bool abstract_transport::is_connected () const
{
  spin_lock_guard guard (lock.get ());
  return connected;
}
