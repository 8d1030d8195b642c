/*
 * Keeps four deques under one mutex. push appends and notifies, take scans from index 0 and waits
 * at most once, and clear swaps the contents out.
 */
#include "protocol/rmt_send_queue.h"

rmt_send_queue_t::rmt_send_queue_t () = default;

rmt_send_queue_t::~rmt_send_queue_t () = default;

void rmt_send_queue_t::push (rmt_event_p event, int priority)
{
  // For example, priority 7 or -1 goes to queue 1.
  if (priority < 0 || priority >= priority_count)
    priority = default_priority;
  {
    std::lock_guard<std::mutex> hold (mutex);
    queues[priority].push_back (std::move (event));
  }
  // Notified after the lock is released, so woken waiters do not block on the mutex at once.
  condition.notify_all ();
}

rmt_event_p rmt_send_queue_t::take_locked ()
{
  for (std::deque<rmt_event_p> &queue : queues)
    if (!queue.empty ())
      {
        rmt_event_p event = std::move (queue.front ());
        queue.pop_front ();
        return event;
      }
  return nullptr;
}

rmt_event_p rmt_send_queue_t::take (std::chrono::milliseconds wait)
{
  std::unique_lock<std::mutex> hold (mutex);
  rmt_event_p event = take_locked ();
  if (event || wait.count () <= 0)
    return event;
  // A single wait with no predicate. A spurious wakeup, or an append taken by another thread,
  // gives null before the full wait has passed.
  condition.wait_for (hold, wait);
  return take_locked ();
}

void rmt_send_queue_t::clear ()
{
  // The events are destroyed when dropped leaves scope, after the mutex is released.
  std::array<std::deque<rmt_event_p>, priority_count> dropped;
  {
    std::lock_guard<std::mutex> hold (mutex);
    dropped.swap (queues);
  }
}

size_t rmt_send_queue_t::size ()
{
  std::lock_guard<std::mutex> hold (mutex);
  size_t total = 0;
  for (const std::deque<rmt_event_p> &queue : queues)
    total += queue.size ();
  return total;
}

size_t rmt_send_queue_t::size (int priority)
{
  std::lock_guard<std::mutex> hold (mutex);
  // at throws std::out_of_range for a priority outside 0 to 3, unlike push, which remaps it.
  return queues.at (priority).size ();
}
