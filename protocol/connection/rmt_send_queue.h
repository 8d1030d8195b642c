#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/transport/message_channel.h"
#include "protocol/events/rmt_event.h"

class rmt_frame_writer_t;

// The connection's outgoing events waiting by priority: filled by send_event
// and by the request handler's answers, emptied by the sender thread. Four
// queues, index 0 to 3; a lower index is served first. Every producer in the
// library appends at the back of queue 1.
//
// The queue also hands out the turn to write frames through the
// connection's frame writer (attach_writer). push writes the event at once, in the
// pushing thread, when nothing is queued, no frame is being written and none
// is left unfinished: it takes the turn under the mutex, writes what the
// transport takes without waiting, and gives the turn back; a frame the
// transport did not take whole is finished by the sender thread. Otherwise
// the event is queued. The sender thread takes the turn together with the
// front event (take_turn), so an event queued earlier is never overtaken:
// frames leave in the order their events were pushed, and no thread but the
// sender ever waits on the transport.
//
// A side that serves requests may count its backlog (count_backlog): the
// bytes of the frames of the events queued, of the event the sender thread
// is writing and of the rest of an unfinished frame. An event is measured
// when it is queued (measure_frame_body_length: a walk over its values, no
// copy); one written at once costs nothing. Its serving code can then wait
// (wait_for_backlog) before it takes on more work, so that what it has
// answered and not sent stays bounded. A client never counts: it always
// sends what its caller asks.
//
// Thread-safe: `mutex` guards the queues and the turn; a push or a change of
// the turn wakes the threads waiting on `condition`. Destroying the queue
// deletes the events still in it.
class rmt_send_queue_t
{
public:
  static constexpr int priority_count = 4;
  static constexpr int default_priority = 1;

  rmt_send_queue_t ();
  rmt_send_queue_t (const rmt_send_queue_t &) = delete;
  rmt_send_queue_t &operator= (const rmt_send_queue_t &) = delete;
  ~rmt_send_queue_t ();

  // The writer that push writes through (null: push only queues). Waits
  // until a thread that writes through the earlier writer is done; not to
  // be called by a thread that holds the turn.
  void attach_writer (rmt_frame_writer_t *writer);

  // Appends at the back of queue `priority` (0 to 3; anything else counts as
  // the default) and wakes every waiter; or writes the event at once, as
  // the class comment says.
  void push (rmt_event_p event, int priority = default_priority);
  // While the calling thread holds the queue, its pushes only queue (the
  // sender thread is not woken for them), so that release_hold can write
  // what piled up together: a receiver that has more requests in hand
  // answers them in one write. Pushes of other threads are not held; they
  // queue behind the held events and wake the sender, which then writes
  // everything in order; a sender that wakes or starts for anything else
  // leaves held events to release_hold. One holder at a time.
  void hold ();
  // Ends the calling thread's hold (nothing when it holds none) and writes
  // the queued events together, at once in this thread when it can take the
  // turn, else through the sender thread.
  void release_hold ();
  // Takes the front event of the lowest-indexed non-empty queue; when all
  // are empty, waits up to `wait` for an append and looks once more. Null
  // when still empty.
  rmt_event_p take (std::chrono::milliseconds wait);
  // Deletes every queued event.
  void clear ();
  // Events queued in all four queues.
  size_t size ();
  size_t size (int priority);

  // From now on, measure every event queued (see the class comment).
  void count_backlog ();
  // The bytes waiting to go out: the frames of the queued events, the frame
  // of the event the sender thread writes, the unwritten rest of an
  // unfinished frame. Without count_backlog only the rest of an unfinished
  // frame counts.
  uint64_t backlog ();
  // Waits up to `wait` (to the nanosecond) until the backlog is at most
  // `bytes`, or the transport is lost. Whether the backlog is at most
  // `bytes` then (false also once the transport is lost).
  bool wait_for_backlog (uint64_t bytes, std::chrono::steady_clock::duration wait);

  // What the sender thread is to do with its turn.
  struct turn_t
  {
    enum class kind_t
    {
      // Write `event`.
      send_event,
      // Finish the frame left unfinished.
      finish_frame,
      // Nothing to write and the stop flag is set, or the transport is lost:
      // end (the turn is not taken).
      stop,
    };
    kind_t kind = kind_t::stop;
    rmt_event_p event;
  };
  // The sender thread's side: waits without limit until there is something
  // to write and nobody writes, then takes the turn with it; or until `stop`
  // is set with nothing left to write (queued events still go out after a
  // stop request), or a write found the transport lost. Whoever sets `stop`
  // calls wake_all.
  turn_t take_turn (const rmt_stop_flag_t &stop);
  // Gives the turn back, with what the writer says now.
  void end_turn ();
  // Wakes every waiter (after a change that the waits look at but that
  // the mutex does not guard, such as the stop flag).
  void wake_all ();

private:
  // A queued event with the bytes of its frame (0 when not counted).
  struct queued_t
  {
    rmt_event_p event;
    uint64_t bytes = 0;
  };

  std::mutex mutex;
  std::condition_variable condition;
  std::array<std::deque<queued_t>, priority_count> queues;
  bool counting = false;
  // The bytes of the queued events' frames.
  uint64_t queued_bytes = 0;
  // The bytes of the frames being written by the holder of the turn.
  uint64_t writing_bytes = 0;
  // The unwritten rest of the unfinished frame, as of the last end of a turn.
  uint64_t unfinished_bytes = 0;
  // Threads in wait_for_backlog.
  int backlog_waiters = 0;
  rmt_frame_writer_t *writer = nullptr;
  // A thread holds the turn to write.
  bool writing = false;
  // Copied from the writer when the turn is given back.
  bool frame_unfinished = false;
  bool transport_lost = false;
  // Threads in attach_writer waiting for the writing to end.
  int writer_changes_waiting = 0;
  // The sender waits for a producer's turn to end: it may have been woken
  // for a stop in the meantime, so the end of the turn wakes it.
  bool sender_waits_for_turn = false;
  // The thread whose pushes are held (none: no hold).
  std::thread::id holder;
  // Another thread than the holder queued an event since the queue was
  // last empty: the sender takes the turn for it, held events and all.
  // Until then a sender that wakes leaves the held events to release_hold.
  bool others_queued = false;

  // Moves the front event's bytes from queued_bytes to writing_bytes.
  rmt_event_p take_locked ();
  std::vector<rmt_event_p> take_all_locked ();
  uint64_t backlog_locked () const;
  bool may_write_now_locked () const;
  bool empty_locked () const;
  void end_turn_locked ();
};
