#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

// The stand-in's rule for the memory it frees: every thread of a job
// allocates from one pool, which keeps what is freed for the next
// allocation of any thread, so that the buffers of a large request (the
// frame read, its values, the request's lists, the answer's lists, their
// encoding and the frame written) land in memory that those of the request
// before paged in already. A block fresh from the system costs a page fault
// for each of its pages, many times a copy.
//
// Left to itself the C library gives each thread a pool of its own, where
// the blocks one thread frees wait for that thread alone: the frames the
// receiver thread reads, the answers the serving thread builds and the
// frames the sender thread writes then stayed resident beside those in
// use, and four heavy clients took a job to 333 MB. Mapping every block of
// 4 MiB or more on its own and giving it back when freed kept the job
// within its bound, but paged every large buffer in afresh, request after
// request (an 8 MiB request took 21,000 page faults).
//
// Blocks of 32 MiB and more (the C library's largest threshold) are still
// mapped on their own: the frames of requests near the longest a frame may
// be (64 MiB). Pooled too, such blocks left holes that smaller blocks did
// not fill, and the heaviest load of the README took a job to 320 MB. An
// answer at the bound on values stays just below that size, its encoding
// and its frame getting their room at once (not doubled as they grow).
//
// The free memory of the pool goes back to the system once the job's
// traffic has not been large for idle_time (idle_memory_return_t), so that
// a job that has gone quiet, or serves only small requests (the state
// questions of programs that wait on it, a table a monitoring program asks
// now and then), holds only what it uses (stand_in/README.md, "How much a
// job holds").

// Sets the rule; to be called once at start-up, before any thread starts.
// An allocator that does not take it (a sanitizer's own) stays as it is.
void use_one_memory_pool ();

// Gives the pool's free memory back to the system once idle_time has
// passed since the job's traffic was last large (traffic_clock_t: the last
// moment its link was done with a frame of a MiB or more, either way, or
// with any frame while a MiB or more of frames waited in it, or its
// start), once after each such moment: what a burst of large requests or
// answers freed stays ready for the next one of the burst, and goes about
// idle_time after the last byte of the last, however slowly that byte
// came, whichever side was large and whatever smaller traffic goes on
// meanwhile. What frames that never pile up to a MiB free stays for the
// next of them (a few MiB at most), and goes with the rest idle_time after
// the next large moment.
//
// Used by one thread, now and then (say at every turn of its loop: it
// costs a look at the clock).
class idle_memory_return_t
{
public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds idle_time {10};

  // Gives the free memory back when idle_time has passed from
  // `last_large_traffic` to `now` and it has not yet been given back after
  // that moment; whether it was given back now.
  bool return_when_idle (clock::time_point last_large_traffic, clock::time_point now = clock::now ());

private:
  // The moment after which the memory was last given back.
  std::optional<clock::time_point> returned_after;
};

// The process's resident memory in bytes (/proc/self/statm); 0 when it
// cannot be read.
uint64_t resident_bytes ();
