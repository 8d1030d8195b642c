#include "protocol/connection/rmt_inbound_queue.h"

rmt_inbound_queue_t::rmt_inbound_queue_t () = default;

rmt_inbound_queue_t::~rmt_inbound_queue_t () = default;

void rmt_inbound_queue_t::push (rmt_event_p request)
{
  {
    std::lock_guard<std::mutex> hold (mutex);
    requests.push_back (std::move (request));
  }
  condition.notify_all ();
}

rmt_event_p rmt_inbound_queue_t::take_locked ()
{
  if (requests.empty ())
    return nullptr;
  rmt_event_p request = std::move (requests.front ());
  requests.pop_front ();
  return request;
}

rmt_event_p rmt_inbound_queue_t::take (std::chrono::milliseconds wait)
{
  std::unique_lock<std::mutex> hold (mutex);
  rmt_event_p request = take_locked ();
  if (request || wait.count () <= 0)
    return request;
  condition.wait_for (hold, wait);
  return take_locked ();
}

size_t rmt_inbound_queue_t::size ()
{
  std::lock_guard<std::mutex> hold (mutex);
  return requests.size ();
}
