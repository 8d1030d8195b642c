#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// When a link's traffic was last large: the last moment one call of its
// transport asked to move large_bytes or more at once, either way. The
// link's threads write a frame in one call (header, body and trailer
// together, or several frames that go out together) and read a frame's
// body in one (less what came ahead with its header, 64 KiB at most), and
// move the rest in the next calls when a call moves only part: a frame of
// large_bytes or more (and 64 KiB more, when read) makes such moments
// while it moves, and small frames make none, however many come and
// however fast (the state questions of many programs that wait on the
// job, a table asked twice a second).
//
// The job gives back the memory its traffic freed once the traffic has
// not been large for a while (idle_memory_return_t); the clock's creation
// counts as such a moment, so that what the job's start freed goes too.
//
// count may be called from any thread (the link's transfer threads, as
// bytes move); last_large from any other.
class traffic_clock_t
{
public:
  using clock = std::chrono::steady_clock;
  static constexpr uint64_t large_bytes = 1024 * 1024;

  traffic_clock_t ();
  traffic_clock_t (const traffic_clock_t &) = delete;
  traffic_clock_t &operator= (const traffic_clock_t &) = delete;

  // A call asked to move `bytes` at once; whether that is large_bytes or
  // more (and made the moment now). A small call costs a comparison; a
  // large one a look at the clock.
  bool count (uint64_t bytes);
  clock::time_point last_large () const;

private:
  std::atomic<clock::rep> last_large_at;
};
