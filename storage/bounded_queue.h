#pragma once

// A first-in first-out queue of at most `capacity` elements between threads.
// Owns the elements it holds. Every operation takes the queue's one mutex;
// waiting pushers sleep on the not-full condition, waiting poppers on the
// not-empty one, and both conditions are signalled to all waiters after the
// mutex is released. Time-outs are measured on the steady clock from the
// call's first look. Thread-safe; destroy only when no thread uses it.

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
  // for as long as it takes, else until the deadline, where it gives up:
  // false, and `element` is left with the caller.
  bool push (T &&element,
             std::optional<clock::duration> timeout = std::nullopt)
  {
    {
      std::unique_lock lock (mutex);
      auto has_room = [this] { return elements.size () < capacity; };
      if (!timeout)
        not_full.wait (lock, has_room);
      else if (!not_full.wait_until (lock, clock::now () + *timeout,
                                     has_room))
        return false;
      elements.push_back (std::move (element));
    }
    not_empty.notify_all ();
    return true;
  }

  // Takes the front element, waiting while the queue is empty: without a
  // time-out for as long as it takes, else until the deadline (nothing).
  std::optional<T> pop (std::optional<clock::duration> timeout = std::nullopt)
  {
    std::optional<T> front;
    {
      std::unique_lock lock (mutex);
      auto has_element = [this] { return !elements.empty (); };
      if (!timeout)
        not_empty.wait (lock, has_element);
      else if (!not_empty.wait_until (lock, clock::now () + *timeout,
                                      has_element))
        return front;
      front.emplace (std::move (elements.front ()));
      elements.pop_front ();
    }
    not_full.notify_all ();
    return front;
  }

  // Moves every queued element, in queue order, to the end of `batch`,
  // waiting until the deadline while the queue is empty. False when nothing
  // came.
  bool pop_all (std::vector<T> &batch, clock::duration timeout)
  {
    {
      std::unique_lock lock (mutex);
      if (!not_empty.wait_until (lock, clock::now () + timeout,
                                 [this] { return !elements.empty (); }))
        return false;
      for (T &element : elements)
        batch.push_back (std::move (element));
      elements.clear ();
    }
    not_full.notify_all ();
    return true;
  }

  std::uint64_t size ()
  {
    std::lock_guard lock (mutex);
    return elements.size ();
  }

  const std::uint64_t capacity;

private:
  std::deque<T> elements;
  std::mutex mutex;
  std::condition_variable not_empty;
  std::condition_variable not_full;
};
