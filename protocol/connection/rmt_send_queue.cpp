#include "protocol/connection/rmt_send_queue.h"

#include "protocol/connection/rmt_frame_writer.h"

rmt_send_queue_t::rmt_send_queue_t () = default;

rmt_send_queue_t::~rmt_send_queue_t () = default;

void rmt_send_queue_t::attach_writer (rmt_frame_writer_t *writer_)
{
  std::unique_lock<std::mutex> hold (mutex);
  // A thread writing through the old writer finishes first.
  ++writer_changes_waiting;
  condition.wait (hold, [this] { return !writing; });
  --writer_changes_waiting;
  writer = writer_;
  writing = false;
  frame_unfinished = false;
  transport_lost = false;
}

bool rmt_send_queue_t::empty_locked () const
{
  for (const std::deque<rmt_event_p> &queue : queues)
    if (!queue.empty ())
      return false;
  return true;
}

void rmt_send_queue_t::push (rmt_event_p event, int priority)
{
  if (priority < 0 || priority >= priority_count)
    priority = default_priority;
  std::unique_lock<std::mutex> guard (mutex);
  const bool held = holder == std::this_thread::get_id ();
  if (!held && may_write_now_locked () && empty_locked ())
    {
      writing = true;
      guard.unlock ();
      writer->send_without_waiting (event);
      guard.lock ();
      end_turn_locked ();
      return;
    }
  queues[priority].push_back (std::move (event));
  guard.unlock ();
  if (!held)
    condition.notify_all ();
}

bool rmt_send_queue_t::may_write_now_locked () const
{
  return writer && !writing && !frame_unfinished && !transport_lost;
}

void rmt_send_queue_t::hold ()
{
  std::lock_guard<std::mutex> guard (mutex);
  holder = std::this_thread::get_id ();
}

void rmt_send_queue_t::release_hold ()
{
  std::unique_lock<std::mutex> guard (mutex);
  if (holder != std::this_thread::get_id ())
    return;
  holder = std::thread::id ();
  if (empty_locked ())
    return;
  if (!may_write_now_locked ())
    {
      guard.unlock ();
      condition.notify_all ();
      return;
    }
  writing = true;
  std::vector<rmt_event_p> events = take_all_locked ();
  guard.unlock ();
  if (events.size () == 1)
    writer->send_without_waiting (events.front ());
  else
    writer->send_without_waiting (events);
  guard.lock ();
  end_turn_locked ();
}

std::vector<rmt_event_p> rmt_send_queue_t::take_all_locked ()
{
  std::vector<rmt_event_p> events;
  while (rmt_event_p event = take_locked ())
    events.push_back (std::move (event));
  return events;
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
  condition.wait_for (hold, wait);
  return take_locked ();
}

rmt_send_queue_t::turn_t rmt_send_queue_t::take_turn (const rmt_stop_flag_t &stop)
{
  std::unique_lock<std::mutex> hold (mutex);
  turn_t turn;
  for (;;)
    {
      if (transport_lost)
        return turn;
      if (!writing)
        {
          if (frame_unfinished)
            {
              writing = true;
              turn.kind = turn_t::kind_t::finish_frame;
              return turn;
            }
          if (rmt_event_p event = take_locked ())
            {
              writing = true;
              turn.kind = turn_t::kind_t::send_event;
              turn.event = std::move (event);
              return turn;
            }
          if (stop.load () != 0)
            return turn;
        }
      sender_waits_for_turn = writing;
      condition.wait (hold);
    }
}

void rmt_send_queue_t::end_turn ()
{
  std::lock_guard<std::mutex> hold (mutex);
  end_turn_locked ();
}

void rmt_send_queue_t::end_turn_locked ()
{
  writing = false;
  frame_unfinished = writer && writer->has_unfinished_frame ();
  transport_lost = writer && writer->transport_lost ();
  // The sender waits for work and the turn, attach_writer for the writing
  // to end; an idle sender is left asleep.
  const bool sender_wanted_turn = sender_waits_for_turn;
  sender_waits_for_turn = false;
  if (sender_wanted_turn || frame_unfinished || transport_lost || writer_changes_waiting > 0 || !empty_locked ())
    condition.notify_all ();
}

void rmt_send_queue_t::wake_all ()
{
  {
    std::lock_guard<std::mutex> hold (mutex);
  }
  condition.notify_all ();
}

void rmt_send_queue_t::clear ()
{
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
  return queues.at (priority).size ();
}
