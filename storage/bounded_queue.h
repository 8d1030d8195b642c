#pragma once

// A first-in first-out queue of at most `capacity` elements between threads.
// Owns the elements it holds. Every operation takes the queue's one mutex;
// waiting pushers sleep on the not-full condition, waiting poppers on the
// not-empty one, and both conditions are signalled to all waiters after the
// mutex is released. Time-outs are measured on the steady clock from the
// call's first look.
//
// close ends the queue's life between threads: it wakes every waiter, every
// push from then on is refused at once, and pops hand out what is still
// queued, then nothing, without waiting. So a thread blocked on the queue
// without a time-out always comes back once its owner closes it.
// Thread-safe; destroy only when no thread uses it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <typename T>
class bounded_queue
{
public:
  using clock = std::chrono::steady_clock;

  explicit bounded_queue (std::uint64_t capacity_) : capacity (capacity_) {}
  bounded_queue (const bounded_queue &) = delete;
  bounded_queue &operator= (const bounded_queue &) = delete;

  // Appends `element`, waiting while the queue is full: without a time-out
  // for as long as it takes, else until the deadline. False, with `element`
  // left to the caller, when the deadline passed or the queue is closed.
  bool push (T &&element,
             std::optional<clock::duration> timeout = std::nullopt)
  {
    {
      std::unique_lock lock (mutex);
      auto has_room
        = [this] { return closed || elements.size () < capacity; };
      if (!wait (not_full, lock, timeout, has_room) || closed)
        return false;
      elements.push_back (std::move (element));
    }
    not_empty.notify_all ();
    return true;
  }

  // Takes the front element, waiting while the queue is empty: without a
  // time-out for as long as it takes, else until the deadline. Nothing when
  // the deadline passed or the queue is closed and empty.
  std::optional<T> pop (std::optional<clock::duration> timeout = std::nullopt)
  {
    std::optional<T> front;
    {
      std::unique_lock lock (mutex);
      if (!wait (not_empty, lock, timeout, has_element ())
          || elements.empty ())
        return front;
      front.emplace (std::move (elements.front ()));
      elements.pop_front ();
    }
    not_full.notify_all ();
    return front;
  }

  // Moves every queued element, in queue order, to the end of `batch`,
  // waiting while the queue is empty as pop does. False when nothing came.
  bool pop_all (std::vector<T> &batch,
                std::optional<clock::duration> timeout = std::nullopt)
  {
    {
      std::unique_lock lock (mutex);
      if (!wait (not_empty, lock, timeout, has_element ())
          || elements.empty ())
        return false;
      for (T &element : elements)
        batch.push_back (std::move (element));
      elements.clear ();
    }
    not_full.notify_all ();
    return true;
  }

  // Refuses every later push and wakes every waiting thread. Idempotent.
  void close ()
  {
    {
      std::lock_guard lock (mutex);
      closed = true;
    }
    not_empty.notify_all ();
    not_full.notify_all ();
  }

  std::uint64_t size ()
  {
    std::lock_guard lock (mutex);
    return elements.size ();
  }

  const std::uint64_t capacity;

private:
  auto has_element ()
  {
    return [this] { return closed || !elements.empty (); };
  }

  // Waits on `condition` until `ready` holds: without a time-out, or until
  // the deadline (false when it passed with `ready` still false).
  template <typename Ready>
  static bool wait (std::condition_variable &condition,
                    std::unique_lock<std::mutex> &lock,
                    std::optional<clock::duration> timeout, Ready ready)
  {
    if (!timeout)
      {
        condition.wait (lock, ready);
        return true;
      }
    return condition.wait_until (lock, clock::now () + *timeout, ready);
  }

  bool closed = false;
  std::deque<T> elements;
  std::mutex mutex;
  std::condition_variable not_empty;
  std::condition_variable not_full;
};
