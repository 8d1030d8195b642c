/*
 * Archiver type 0 stores chunks unchanged. compress copies the input into a new array and sets raw
 * and packed sizes equal. decompress checks both sizes, then copies the bytes back out.
 */
#include "storage/copy_archiver.h"

#include <cstring>

#include "storage/storage_status.h"

compressed_chunk_t copy_archiver::compress (const unsigned char *data,
                                            std::uint64_t size) const
{
  compressed_chunk_t chunk;
  chunk.raw_size = size;
  chunk.packed_size = size;
  chunk.data = make_byte_array (size);
  // The copy is skipped for size 0, where data may be null.
  if (size > 0)
    std::memcpy (chunk.data.get (), data, size);
  return chunk;
}

orvn_error_t copy_archiver::decompress (const compressed_chunk_t &chunk,
                                        unsigned char *out,
                                        std::uint64_t out_size) const
{
  // Differing sizes cannot come from this archiver's compress.
  if (chunk.raw_size != chunk.packed_size)
    return storage_failure ("Can't decompress chunk");
  if (chunk.raw_size != out_size)
    return storage_failure ("Can't decompress chunk: wrong chunk size");
  if (out_size > 0)
    std::memcpy (out, chunk.data.get (), out_size);
  return orvn_error_t ();
}
