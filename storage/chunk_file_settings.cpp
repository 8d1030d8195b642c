/*
 * Holds the process-wide settings in three separate relaxed atomics, so a get that runs during a
 * set may see a mix of old and new fields. The setter clamps chunk_size to 1 ..
 * compressed_file_chunk_size and raises a negative worker_count to 0.
 */
#include "storage/chunk_file_settings.h"

#include <algorithm>
#include <atomic>

#include "foundation/processor_count.h"

namespace
{
std::atomic<std::uint64_t> chunk_size{ compressed_file_chunk_size };
std::atomic<std::int32_t> worker_count{ 0 };
std::atomic<bool> background_reading{ true };
}

chunk_file_settings get_chunk_file_settings ()
{
  return { chunk_size.load (std::memory_order_relaxed),
           worker_count.load (std::memory_order_relaxed),
           background_reading.load (std::memory_order_relaxed) };
}

void set_chunk_file_settings (const chunk_file_settings &settings)
{
  chunk_size.store (std::clamp<std::uint64_t> (settings.chunk_size, 1,
                                               compressed_file_chunk_size),
                    std::memory_order_relaxed);
  worker_count.store (std::max<std::int32_t> (settings.worker_count, 0),
                      std::memory_order_relaxed);
  background_reading.store (settings.background_reading,
                            std::memory_order_relaxed);
}

std::int32_t chunk_file_worker_count (std::int32_t count)
{
  if (count > 0)
    return count;
  const std::int32_t set = worker_count.load (std::memory_order_relaxed);
  // Example: count 0 with a setting of 0 on an 8-processor machine gives 8; count 0 with a setting
  // of 3 gives 3.
  return set > 0 ? set : get_processor_count ();
}

std::uint64_t chunk_file_write_chunk_size ()
{
  // With the defaults this gives 2.5 MiB; a chunk_size setting of 1 MiB gives 1 MiB chunks.
  return std::min (chunk_size.load (std::memory_order_relaxed), compressed_file_write_chunk_size);
}
