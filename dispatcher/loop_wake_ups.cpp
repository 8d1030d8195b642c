/*
 * Each turn, adds an eventfd and the engine's handles to the loop's wait list. After the wait, it
 * drains the eventfd and passes the ready handles to the engine. take_ready needs the index that
 * append returned.
 */
#include "dispatcher/loop_wake_ups.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "dispatcher/rmt_server_engine.h"

loop_wake_ups_t::loop_wake_ups_t () : event_fd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

loop_wake_ups_t::~loop_wake_ups_t ()
{
  if (event_fd >= 0)
    ::close (event_fd);
}

void loop_wake_ups_t::wake ()
{
  if (event_fd < 0)
    return;
  const uint64_t one = 1;
  // A full counter already wakes the loop.
  (void) !::write (event_fd, &one, sizeof one);
}

size_t loop_wake_ups_t::append (std::vector<socket_wait_t> &waits, rmt_server_engine &engine)
{
  const size_t first = waits.size ();
  // The eventfd entry is pushed even when it is -1, so the engine's handles always start at first
  // + 1.
  waits.push_back (socket_wait_t {event_fd});
  std::vector<int> handles;
  engine.add_wait_handles (handles);
  for (int handle : handles)
    waits.push_back (socket_wait_t {handle});
  return first;
}

void loop_wake_ups_t::take_ready (const std::vector<socket_wait_t> &waits, size_t first, rmt_server_engine &engine)
{
  // Nothing was appended at first, so there is nothing to take.
  if (first >= waits.size ())
    return;
  if (waits[first].readable && event_fd >= 0)
    {
      uint64_t count = 0;
      (void) !::read (event_fd, &count, sizeof count);
    }
  for (size_t i = first + 1; i < waits.size (); ++i)
    if (waits[i].readable)
      engine.on_wait_handle_ready (waits[i].socket);
}
