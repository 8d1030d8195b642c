#include "protocol/transport/network_init.h"

#include <atomic>

#include "foundation/message_catalogue.h"

namespace
{

std::atomic<bool> network_initialised {false};

} // namespace

// Sockets need no start-up here: sends use MSG_NOSIGNAL, so a peer that went
// away gives an error and never a signal.
void init_network ()
{
  set_message_language (message_language_none);
  network_initialised.store (true);
}

bool is_network_initialised ()
{
  return network_initialised.load ();
}
