#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "protocol/events/rmt_event.h"

// The requests a request handler has accepted, waiting in arrival order for
// the code that serves them: the receiver thread pushes, the serving code
// takes.
//
// Thread-safe: every operation locks the queue for its duration; a push
// wakes every thread waiting in take. Destroying the queue deletes the
// requests still in it.
class rmt_inbound_queue_t
{
public:
  rmt_inbound_queue_t ();
  rmt_inbound_queue_t (const rmt_inbound_queue_t &) = delete;
  rmt_inbound_queue_t &operator= (const rmt_inbound_queue_t &) = delete;
  ~rmt_inbound_queue_t ();

  // Appends at the back and wakes every waiter.
  void push (rmt_event_p request);
  // Takes the front request; when there is none, waits up to `wait` for a
  // push and looks once more. Null when still empty.
  rmt_event_p take (std::chrono::milliseconds wait);
  // Requests waiting.
  size_t size ();

private:
  std::mutex mutex;
  std::condition_variable condition;
  std::deque<rmt_event_p> requests;

  rmt_event_p take_locked ();
};
