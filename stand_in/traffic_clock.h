#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// When a link's traffic was last large: the last moment the link was done
// with a frame, read or written, whole or failed, while it held large_bytes
// or more of frames: that frame itself (or the frames written together with
// it), or the frames that waited in the link beside it (its answers waiting
// to go out, its requests waiting to be served).
//
// So a frame of large_bytes or more makes the moment as its last byte
// moves, however slowly its tail comes, and so does every frame that ends
// while smaller ones have piled up to large_bytes in the link (answers that
// their clients take late), until the pile has shrunk below it. Frames
// that do not pile up make none, however many come and however fast (the
// state questions of many programs that wait on the job, a table asked
// twice a second). After the last moment, what is still under way in the
// link is less than large_bytes of frames, with what their requests and
// answers hold beside them.
//
// The job gives back the memory its traffic freed once the traffic has
// not been large for a while (idle_memory_return_t); the clock's creation
// counts as such a moment, so that what the job's start freed goes too.
//
// count_frame_end may be called from any thread (the link's transfer
// threads, as frames end); last_large from any other.
class traffic_clock_t
{
public:
  using clock = std::chrono::steady_clock;
  static constexpr uint64_t large_bytes = 1024 * 1024;

  traffic_clock_t ();
  traffic_clock_t (const traffic_clock_t &) = delete;
  traffic_clock_t &operator= (const traffic_clock_t &) = delete;

  // The link is done with a frame of `frame_bytes` (or frames of that many
  // bytes written together) while `waiting_bytes` of frames waited in it;
  // whether either is large_bytes or more (and made the moment now). Costs
  // two comparisons, and a look at the clock when it makes the moment.
  bool count_frame_end (uint64_t frame_bytes, uint64_t waiting_bytes);
  clock::time_point last_large () const;

private:
  std::atomic<clock::rep> last_large_at;
};
