/*
 * Keeps the open forwarded requests in a map keyed by (sender, number, target), with a count per
 * sender kept beside it. add, take_answer and drop_connection change the map. Every removal goes
 * through erase, so each sender's count equals its entries, and a count that reaches zero is
 * removed.
 */
#include "dispatcher/forwarded_requests.h"

#include <iterator>

size_t rmt_forwarded_requests_t::open_of (int32_t sender_connection) const
{
  auto count = open_per_sender.find (sender_connection);
  return count == open_per_sender.end () ? 0 : count->second;
}

rmt_forwarded_requests_t::admission_t rmt_forwarded_requests_t::admit (int32_t sender_connection,
                                                                       int32_t request_number,
                                                                       int32_t target_connection) const
{
  // The duplicate check comes first, so a repeated number is reported as number_open even when the
  // sender is also at the bound.
  if (open.count (key_t {sender_connection, request_number, target_connection}) != 0)
    return admission_t::number_open;
  if (open_of (sender_connection) >= max_open_per_sender)
    return admission_t::at_bound;
  return admission_t::admitted;
}

void rmt_forwarded_requests_t::add (int32_t sender_connection, int32_t request_number,
                                    int32_t target_connection, rmt_actor_id_t receiver)
{
  // add checks admit again, so a refused request is silently skipped: it never passes the bound or
  // overwrites the receiver of an open entry.
  if (admit (sender_connection, request_number, target_connection) != admission_t::admitted)
    return;
  open.emplace (key_t {sender_connection, request_number, target_connection}, receiver);
  ++open_per_sender[sender_connection];
}

bool rmt_forwarded_requests_t::take_answer (int32_t from_connection, int32_t to_connection,
                                            int32_t request_number)
{
  // An answer travels the other way, so the key is reversed. Request 7 from connection 2 to 5 is
  // stored as (2,7,5); an answer numbered 7 from 5 to 2 finds it.
  auto entry = open.find (key_t {to_connection, request_number, from_connection});
  if (entry == open.end ())
    return false;
  erase (entry);
  return true;
}

std::vector<rmt_forwarded_requests_t::orphan_t> rmt_forwarded_requests_t::drop_connection (int32_t connection_id)
{
  std::vector<orphan_t> orphans;
  for (auto entry = open.begin (); entry != open.end ();)
    {
      auto [sender, request_number, target] = entry->first;
      // next is taken before erase, which invalidates entry.
      auto next = std::next (entry);
      // A request a connection sent to itself is forgotten without an orphan, because its sender
      // is closing too.
      if (target == connection_id && sender != connection_id)
        orphans.push_back (orphan_t {sender, request_number, entry->second});
      if (target == connection_id || sender == connection_id)
        erase (entry);
      entry = next;
    }
  return orphans;
}

void rmt_forwarded_requests_t::erase (std::map<key_t, rmt_actor_id_t>::iterator entry)
{
  // The sender is read before erasing, because entry is invalid afterwards.
  int32_t sender = std::get<0> (entry->first);
  open.erase (entry);
  auto count = open_per_sender.find (sender);
  if (count != open_per_sender.end () && --count->second == 0)
    open_per_sender.erase (count);
}
