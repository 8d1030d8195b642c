#pragma once

#include <cstdint>

#include "foundation/packed_buffer.h"

// One large buffer that a frame is done with, kept for the next large frame,
// so that its bytes land in memory that is paged in already: a large buffer
// fresh from the system costs a page fault for each page, many times a copy
// between buffers in use. It holds at most one buffer, the last offered of
// more than min_capacity bytes (a frame reader keeps smaller ones itself),
// gives it only to a frame that fills at least half of it, so that a
// reader's memory still follows the size of its frame, and frees it once it
// has not been taken or offered for idle_us.
//
// Used by one thread.
class rmt_spare_buffer_t
{
public:
  static constexpr uint64_t min_capacity = 1024 * 1024;
  static constexpr int64_t idle_us = 10 * 1000 * 1000;

  // A buffer that its frame is done with (its contents do not matter).
  void offer (packed_buffer &&buffer, int64_t now_us);
  // Moves the spare into `into` (emptied first) when it holds at least
  // `capacity` bytes and at most twice that: true then.
  bool take (uint64_t capacity, packed_buffer &into, int64_t now_us);
  // Frees the spare when it has been idle for idle_us.
  void release_idle (int64_t now_us);
  uint64_t capacity () const { return spare.capacity; }

private:
  packed_buffer spare;
  int64_t used_us = 0;
};
