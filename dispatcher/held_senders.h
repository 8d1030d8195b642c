#pragma once

#include <cstdint>
#include <map>

// The clients whose next frame waits because the peer it goes to has too
// much waiting, in the order they began to wait: when that peer has room
// again, the one that has waited longest goes first (of those that can go
// on, as the caller tells), so that a client that keeps sending cannot take
// every room that opens and keep the others out.
//
// Connections are named by their ids. Dispatcher thread only.
class rmt_held_senders_t
{
public:
  // The sender's frame waits for the target; a sender that waits for the
  // target already keeps its place.
  void hold (int32_t sender, int32_t target);
  // The sender goes on, or its connection closes.
  void release (int32_t sender) { held.erase (sender); }

  // Whether another sender waits for the target ahead of `sender`: one that
  // began to wait before it (before now, when `sender` does not wait for
  // the target) and that may go but for the target (may_go (id)).
  template <class may_go_t>
  bool another_goes_first (int32_t sender, int32_t target, const may_go_t &may_go) const
  {
    auto own = held.find (sender);
    const bool waits = own != held.end () && own->second.target == target;
    for (const auto &[other, entry] : held)
      if (other != sender && entry.target == target && (!waits || entry.ticket < own->second.ticket) && may_go (other))
        return true;
    return false;
  }

private:
  struct entry_t
  {
    int32_t target;
    uint64_t ticket;
  };

  std::map<int32_t, entry_t> held;
  uint64_t next_ticket = 0;
};
