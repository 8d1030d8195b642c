#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "protocol/rmt_event.h"

// Events waiting by priority: the connection's queue of outgoing events
// (filled by send_event and by the request handler's answers, emptied by the
// sender thread) and the request handler's queue of accepted requests.
// Four queues, index 0 to 3; a lower index is served first. Every producer
// in the library appends at the back of queue 1.
//
// Thread-safe: `mutex` guards the queues; every append wakes all threads
// waiting on `condition`. Destroying the queue deletes the events still in
// it.
class rmt_send_queue_t
{
public:
  static constexpr int priority_count = 4;
  static constexpr int default_priority = 1;

  std::mutex mutex;
  std::condition_variable condition;
  std::array<std::deque<rmt_event_p>, priority_count> queues;

  rmt_send_queue_t ();
  rmt_send_queue_t (const rmt_send_queue_t &) = delete;
  rmt_send_queue_t &operator= (const rmt_send_queue_t &) = delete;
  ~rmt_send_queue_t ();

  // Appends at the back of queue `priority` (0 to 3; anything else counts as
  // the default) and wakes every waiter.
  void push (rmt_event_p event, int priority = default_priority);
  // Takes the front event of the lowest-indexed non-empty queue; when all
  // are empty, waits up to `wait` for an append and looks once more. Null
  // when still empty.
  rmt_event_p take (std::chrono::milliseconds wait);
  // Deletes every queued event.
  void clear ();
  // Events queued in all four queues.
  size_t size ();
  size_t size (int priority);

private:
  rmt_event_p take_locked ();
};
