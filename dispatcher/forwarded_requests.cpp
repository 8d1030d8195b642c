#include "dispatcher/forwarded_requests.h"

#include <iterator>
#include <limits>

void rmt_forwarded_requests_t::add (int32_t sender_connection, int32_t request_number,
                                    int32_t target_connection, rmt_actor_id_t receiver)
{
  bool added = open.insert_or_assign (key_t {sender_connection, request_number, target_connection}, receiver)
                 .second;
  if (!added)
    return;
  if (++open_per_sender[sender_connection] <= max_open_per_sender)
    return;
  constexpr int32_t lowest = std::numeric_limits<int32_t>::min ();
  erase (open.lower_bound (key_t {sender_connection, lowest, lowest}));
}

bool rmt_forwarded_requests_t::take_answer (int32_t from_connection, int32_t to_connection,
                                            int32_t request_number)
{
  auto entry = open.find (key_t {to_connection, request_number, from_connection});
  if (entry == open.end ())
    return false;
  erase (entry);
  return true;
}

bool rmt_forwarded_requests_t::answers_open_request (int32_t from_connection, int32_t to_connection,
                                                     int32_t request_number) const
{
  return open.count (key_t {to_connection, request_number, from_connection}) != 0;
}

std::vector<rmt_forwarded_requests_t::orphan_t> rmt_forwarded_requests_t::drop_connection (int32_t connection_id)
{
  std::vector<orphan_t> orphans;
  for (auto entry = open.begin (); entry != open.end ();)
    {
      auto [sender, request_number, target] = entry->first;
      auto next = std::next (entry);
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
  int32_t sender = std::get<0> (entry->first);
  open.erase (entry);
  auto count = open_per_sender.find (sender);
  if (count != open_per_sender.end () && --count->second == 0)
    open_per_sender.erase (count);
}
