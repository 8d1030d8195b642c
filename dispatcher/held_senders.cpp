/*
 * A sender held for a new target takes the next rising ticket and so moves behind every earlier
 * waiter.
 */
#include "dispatcher/held_senders.h"

void rmt_held_senders_t::hold (int32_t sender, int32_t target)
{
  auto entry = held.find (sender);
  if (entry != held.end () && entry->second.target == target)
    return;
  held[sender] = entry_t {target, next_ticket++};
}
