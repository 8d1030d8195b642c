#pragma once

#include <cstddef>
#include <vector>

#include "dispatcher/server_sockets.h"

class rmt_server_engine;

// What wakes a dispatcher loop besides its sockets, so that it reacts at
// once instead of at the end of its turn:
//   - a wake-up from another thread (wake): for a stop byte just set;
//   - the engine's wait handles (rmt_server_engine::add_wait_handles), such
//     as the pid descriptors of its child processes, which become readable
//     when a child ends.
// A loop appends these to its wait list every turn (append) and hands what
// the wait found back (take_ready): the wake-up is used up, and the engine is
// told of each ready handle (rmt_server_engine::on_wait_handle_ready).
//
// Ownership: owns its eventfd. Thread safety: wake may be called from any
// thread at any time; the rest belongs to the loop's thread.
class loop_wake_ups_t
{
public:
  loop_wake_ups_t ();
  loop_wake_ups_t (const loop_wake_ups_t &) = delete;
  loop_wake_ups_t &operator= (const loop_wake_ups_t &) = delete;
  ~loop_wake_ups_t ();

  // Makes the loop's current or next wait return at once.
  void wake ();

  // Appends the wake-up and the engine's handles to `waits`; returns the
  // index of the first one appended.
  size_t append (std::vector<socket_wait_t> &waits, rmt_server_engine &engine);
  // After the wait: uses up the wake-up and reports every ready engine
  // handle among waits[first ...].
  void take_ready (const std::vector<socket_wait_t> &waits, size_t first, rmt_server_engine &engine);

private:
  // -1 when the system gave none: the loop then notices a stop at the end
  // of its turn.
  int event_fd;
};
