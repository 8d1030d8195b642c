#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "protocol/events/rmt_event.h"

// The requests a request handler has accepted, waiting for the code that
// serves them: the receiver thread pushes, the serving code takes. Each
// peer's requests are taken in the order they came, and the peers take
// turns, one request each, so that one peer that sends many requests does
// not keep another's waiting behind all of them. Each request may come with
// the bytes it counts for (its frame's), so that the receiver can stop
// reading while too many wait.
//
// Thread-safe: every operation locks the queue for its duration; a push
// wakes every thread waiting in take, a take every thread waiting in
// wait_for_bytes. A wait of 0 only looks, without sleeping. Destroying the
// queue deletes the requests still in it.
class rmt_inbound_queue_t
{
public:
  rmt_inbound_queue_t ();
  rmt_inbound_queue_t (const rmt_inbound_queue_t &) = delete;
  rmt_inbound_queue_t &operator= (const rmt_inbound_queue_t &) = delete;
  ~rmt_inbound_queue_t ();

  // Appends at the back and wakes every waiter.
  void push (rmt_event_p request, uint64_t bytes = 0);
  // Takes the oldest request of the peer whose turn it is; when there is
  // none, waits up to `wait` for one. Null when still empty.
  rmt_event_p take (std::chrono::milliseconds wait);
  // Waits up to `wait` (to the nanosecond) until a request waits, taking
  // none; whether one does.
  bool wait_for_request (std::chrono::steady_clock::duration wait);
  // Requests waiting.
  size_t size ();
  // The bytes the waiting requests were pushed with.
  uint64_t bytes ();
  // Waits up to `wait` until the waiting requests count at most `limit`
  // bytes; whether they do.
  bool wait_for_bytes (uint64_t limit, std::chrono::milliseconds wait);

private:
  struct waiting_t
  {
    rmt_event_p request;
    uint64_t bytes = 0;
  };

  std::mutex mutex;
  std::condition_variable condition;
  // The waiting requests of each peer (by its actor id), in arrival order;
  // no empty ones.
  std::map<rmt_actor_id_t, std::deque<waiting_t>> requests;
  // The peers with requests waiting, the one whose turn it is first.
  std::deque<rmt_actor_id_t> turns;
  size_t count = 0;
  uint64_t total_bytes = 0;

  rmt_event_p take_locked ();
};
