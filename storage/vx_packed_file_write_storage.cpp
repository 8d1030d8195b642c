/*
 * write copies bytes into buffer until it holds chunk_size. On the first full chunk it starts the
 * writer, then hands the buffer over and resets fill and capacity to 0, so the next byte needs a
 * new allocation. finish sends everything as one chunk if no chunk was ever full; otherwise it
 * hands over the partial buffer and finalizes.
 */
#include "storage/vx_packed_file_write_storage.h"

#include <algorithm>
#include <cstring>

vx_packed_file_write_storage::vx_packed_file_write_storage (
  flexible_ptr<compressed_chunk_writer> sink_)
  : vx_packed_file_write_storage (std::move (sink_), archiver_type_zstd)
{
}

vx_packed_file_write_storage::vx_packed_file_write_storage (
  flexible_ptr<compressed_chunk_writer> sink_, int archiver_type)
  : sink (std::move (sink_)), packer (make_archiver (archiver_type)),
    writer (packer.get ()), chunk_size (writer.chunk_size)
{
}

// Grows by fours from the minimum, never beyond one chunk. Once a full chunk
// has been handed over the stream is known to be long: the next buffer is a
// whole chunk at once instead of growing again.
void vx_packed_file_write_storage::make_room (std::uint64_t needed)
{
  if (needed <= capacity)
    return;
  std::uint64_t grown = std::max (needed, minimum_capacity);
  // For example, a first need of 100 bytes gives 4096. A need of 4200 over a capacity of 4096
  // gives 16384. Growth is capped at chunk_size, and after a hand-over, when buffer is null and
  // started is true, the whole chunk is allocated at once.
  if (!buffer && started)
    grown = chunk_size;
  else if (buffer)
    grown = std::min (4 * capacity >= needed ? 4 * capacity : needed,
                      chunk_size);
  auto larger = make_byte_array (grown);
  if (buffer && fill > 0)
    std::memcpy (larger.get (), buffer.get (), fill);
  buffer = std::move (larger);
  capacity = grown;
}

void vx_packed_file_write_storage::hand_over (std::uint64_t bytes)
{
  writer.write_data (std::move (buffer), bytes);
  fill = 0;
  capacity = 0;
}

std::uint64_t vx_packed_file_write_storage::write (const void *data,
                                                   std::uint64_t n)
{
  auto *from = static_cast<const unsigned char *> (data);
  for (std::uint64_t left = n; left > 0;)
    {
      // Each step is capped at the room left in the chunk. For example, with 9 MiB filled in a 10
      // MiB chunk, a 3 MiB write sends 1 MiB, hands the chunk over, then puts 2 MiB in a new
      // buffer.
      const std::uint64_t d = std::min (left, chunk_size - fill);
      make_room (fill + d);
      std::memcpy (buffer.get () + fill, from, d);
      fill += d;
      total += d;
      from += d;
      left -= d;
      if (fill == chunk_size)
        {
          if (!started)
            {
              writer.start_writing (sink.get ());
              started = true;
            }
          hand_over (chunk_size);
        }
    }
  return n;
}

orvn_error_t vx_packed_file_write_storage::finish ()
{
  // If nothing was written, buffer is null and fill is 0.
  if (!started)
    return writer.write_single_chunk (sink.get (), buffer.get (), fill);
  if (fill > 0)
    hand_over (fill);
  return writer.finalize ();
}
