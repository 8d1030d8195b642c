/*
 * Keeps four priority deques and a write turn under one mutex. push writes directly through the
 * frame writer when the turn is free and nothing is queued, otherwise it queues behind the rest.
 * The sender thread takes events with take_turn and gives the turn back with end_turn, which
 * copies the writer's unfinished-frame and lost-transport state so that later pushes queue instead
 * of writing. hold and release_hold let one thread gather its pushes into one write. When counting
 * is on, each queued event's frame bytes feed the backlog that wait_for_backlog watches.
 */
#include "protocol/connection/rmt_send_queue.h"

#include "protocol/connection/rmt_frame_writer.h"
#include "protocol/connection/ready_wait.h"
#include "protocol/events/rmt_message.h"

namespace
{

// The bytes of the event's frame; a frame the writer will refuse counts as
// what it would have been.
uint64_t frame_bytes (const rmt_event_t &event)
{
  uint64_t length = 0;
  if (!measure_frame_body_length (event, length).ok ())
    return 0;
  // A body of 200 bytes counts as 200 plus frame_header_size.
  return length + frame_header_size;
}

}

rmt_send_queue_t::rmt_send_queue_t () = default;

rmt_send_queue_t::~rmt_send_queue_t () = default;

void rmt_send_queue_t::attach_writer (rmt_frame_writer_t *writer_)
{
  std::unique_lock<std::mutex> hold (mutex);
  // A thread writing through the old writer finishes first.
  ++writer_changes_waiting;
  // Raising writer_changes_waiting first makes end_turn_locked wake this wait.
  condition.wait (hold, [this] { return !writing; });
  --writer_changes_waiting;
  writer = writer_;
  // The new writer starts with no unfinished frame, no lost transport and nothing in flight;
  // queued events and queued_bytes are kept.
  writing = false;
  frame_unfinished = false;
  transport_lost = false;
  writing_bytes = 0;
  unfinished_bytes = 0;
}

bool rmt_send_queue_t::empty_locked () const
{
  for (const std::deque<queued_t> &queue : queues)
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
  // The holder never writes at once, and a non-empty queue forbids it too, so this event cannot
  // overtake earlier ones.
  if (!held && may_write_now_locked () && empty_locked ())
    {
      writing = true;
      guard.unlock ();
      // writing was set before unlocking, so no other thread, the sender included, takes the turn
      // while this one writes without the lock.
      writer->send_without_waiting (event);
      guard.lock ();
      end_turn_locked ();
      return;
    }
  uint64_t bytes = 0;
  if (counting)
    {
      // Measured without the lock: the sender goes on meanwhile, and what
      // changes in between only means that the event is queued where it
      // might have been written at once; the sender is woken for it.
      guard.unlock ();
      bytes = frame_bytes (*event);
      guard.lock ();
    }
  queued_bytes += bytes;
  queues[priority].push_back ({std::move (event), bytes});
  // Only a push from a thread other than the holder lets the sender take held events.
  others_queued = others_queued || !held;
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
  // Every queued event, in priority then push order, goes out in one write call.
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
  for (std::deque<queued_t> &queue : queues)
    if (!queue.empty ())
      {
        queued_t front = std::move (queue.front ());
        queue.pop_front ();
        if (empty_locked ())
          others_queued = false;
        queued_bytes -= front.bytes;
        writing_bytes += front.bytes;
        return std::move (front.event);
      }
  return nullptr;
}

rmt_event_p rmt_send_queue_t::take (std::chrono::milliseconds wait)
{
  std::unique_lock<std::mutex> hold (mutex);
  // take removes an event without writing it, so writing_bytes is restored and the event's bytes
  // leave the backlog entirely.
  const uint64_t writing_before = writing_bytes;
  rmt_event_p event = take_locked ();
  if (!event && wait.count () > 0)
    {
      // One timed wait, then one more look; a spurious wake or an event taken by another thread
      // returns null before the time is up.
      condition.wait_for (hold, wait);
      event = take_locked ();
    }
  // Taken out, not written by the queue's writer.
  writing_bytes = writing_before;
  return event;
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
          // During a hold in which only the holder queued, the sender leaves the events to
          // release_hold and sleeps.
          const bool held_only = holder != std::thread::id () && !others_queued;
          if (rmt_event_p event = held_only ? nullptr : take_locked ())
            {
              writing = true;
              turn.kind = turn_t::kind_t::send_event;
              turn.event = std::move (event);
              return turn;
            }
          // Stop is honoured only with nothing left to take, so queued events are written first.
          if (stop.load () != 0)
            return turn;
        }
      // Set only while waiting behind a producer's turn, so that end_turn_locked knows to wake the
      // sender.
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
  writing_bytes = 0;
  unfinished_bytes = writer ? writer->unfinished_bytes () : 0;
  // The sender waits for work and the turn, attach_writer for the writing
  // to end; an idle sender is left asleep.
  const bool sender_wanted_turn = sender_waits_for_turn;
  sender_waits_for_turn = false;
  // Waking only when someone needs it leaves an idle sender asleep after each direct write.
  if (sender_wanted_turn || frame_unfinished || transport_lost || writer_changes_waiting > 0 || backlog_waiters > 0
      || !empty_locked ())
    condition.notify_all ();
}

void rmt_send_queue_t::wake_all ()
{
  {
    // Taking and dropping the lock orders the stop flag change before any waiter's next check, so
    // a waiter between its check and its wait is not missed.
    std::lock_guard<std::mutex> hold (mutex);
  }
  condition.notify_all ();
}

void rmt_send_queue_t::clear ()
{
  std::array<std::deque<queued_t>, priority_count> dropped;
  {
    std::lock_guard<std::mutex> hold (mutex);
    // The swapped-out events are destroyed when dropped leaves scope, after the lock is released.
    dropped.swap (queues);
    queued_bytes = 0;
    others_queued = false;
  }
}

size_t rmt_send_queue_t::size ()
{
  std::lock_guard<std::mutex> hold (mutex);
  size_t total = 0;
  for (const std::deque<queued_t> &queue : queues)
    total += queue.size ();
  return total;
}

size_t rmt_send_queue_t::size (int priority)
{
  std::lock_guard<std::mutex> hold (mutex);
  // at throws std::out_of_range for a priority outside 0 to 3, whereas push maps such a priority
  // to the default.
  return queues.at (priority).size ();
}

void rmt_send_queue_t::count_backlog ()
{
  std::lock_guard<std::mutex> hold (mutex);
  counting = true;
}

uint64_t rmt_send_queue_t::backlog_locked () const
{
  return queued_bytes + writing_bytes + unfinished_bytes;
}

uint64_t rmt_send_queue_t::backlog ()
{
  std::lock_guard<std::mutex> hold (mutex);
  return backlog_locked ();
}

bool rmt_send_queue_t::wait_for_backlog (uint64_t bytes, std::chrono::steady_clock::duration wait)
{
  std::unique_lock<std::mutex> hold (mutex);
  ++backlog_waiters;
  (void) wait_until_ready (condition, hold, wait, [&] { return transport_lost || backlog_locked () <= bytes; });
  --backlog_waiters;
  return !transport_lost && backlog_locked () <= bytes;
}
