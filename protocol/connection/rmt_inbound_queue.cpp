/*
 * Keeps a FIFO of requests for each peer and a round-robin list of peers, all under one mutex and
 * one condition variable that pushers and both kinds of waiters share. push appends to the peer's
 * deque and adds the peer to turns when it had nothing waiting. take_locked serves the peer at the
 * front and moves it to the back if it still has requests.
 */
#include "protocol/connection/rmt_inbound_queue.h"

#include "protocol/connection/ready_wait.h"

rmt_inbound_queue_t::rmt_inbound_queue_t () = default;

rmt_inbound_queue_t::~rmt_inbound_queue_t () = default;

void rmt_inbound_queue_t::push (rmt_event_p request, uint64_t bytes)
{
  {
    std::lock_guard<std::mutex> hold (mutex);
    // A null request is queued under rmt_no_actor_id rather than refused.
    const rmt_actor_id_t peer = request ? request->peer_actor_id : rmt_no_actor_id;
    std::deque<waiting_t> &own = requests[peer];
    if (own.empty ())
      turns.push_back (peer);
    own.push_back ({std::move (request), bytes});
    ++count;
    total_bytes += bytes;
  }
  condition.notify_all ();
}

rmt_event_p rmt_inbound_queue_t::take_locked ()
{
  if (turns.empty ())
    return nullptr;
  const rmt_actor_id_t peer = turns.front ();
  turns.pop_front ();
  auto own = requests.find (peer);
  waiting_t front = std::move (own->second.front ());
  own->second.pop_front ();
  // Example: turns are A,B and A has two requests; take gives A's first, turns become B,A, and B
  // is served next.
  if (own->second.empty ())
    requests.erase (own);
  else
    turns.push_back (peer);
  --count;
  total_bytes -= front.bytes;
  return std::move (front.request);
}

rmt_event_p rmt_inbound_queue_t::take (std::chrono::milliseconds wait)
{
  std::unique_lock<std::mutex> hold (mutex);
  // Every wake looks again (a wake may come without a push), until the
  // time is up.
  (void) wait_until_ready (condition, hold, wait, [&] { return count > 0; });
  rmt_event_p request = take_locked ();
  const bool taken = request != nullptr;
  // Unlocked before notifying, so the woken waiters do not block on the mutex at once.
  hold.unlock ();
  // A receiver may wait for room.
  if (taken)
    condition.notify_all ();
  return request;
}

bool rmt_inbound_queue_t::wait_for_request (std::chrono::steady_clock::duration wait)
{
  std::unique_lock<std::mutex> hold (mutex);
  return wait_until_ready (condition, hold, wait, [&] { return count > 0; });
}

size_t rmt_inbound_queue_t::size ()
{
  std::lock_guard<std::mutex> hold (mutex);
  return count;
}

uint64_t rmt_inbound_queue_t::bytes ()
{
  std::lock_guard<std::mutex> hold (mutex);
  return total_bytes;
}

bool rmt_inbound_queue_t::wait_for_bytes (uint64_t limit, std::chrono::milliseconds wait)
{
  std::unique_lock<std::mutex> hold (mutex);
  return wait_until_ready (condition, hold, wait, [&] { return total_bytes <= limit; });
}
