/*
 * Sizes the pool serves get a pooled block and a deleter flagged as pooled, so freeing the array
 * returns the block to the pool; all other sizes use plain new[] and delete[].
 */
#include "storage/compressed_chunk.h"

#include "storage/chunk_buffer_pool.h"

void byte_array_deleter::operator() (unsigned char *bytes) const
{
  if (pooled)
    chunk_buffer_pool::give_back (bytes);
  else
    delete[] bytes;
}

byte_array make_byte_array (std::uint64_t n)
{
  if (n == 0)
    return nullptr;
  if (chunk_buffer_pool::serves (n))
    return byte_array (chunk_buffer_pool::take (n), byte_array_deleter{ true });
  return byte_array (std::make_unique_for_overwrite<unsigned char[]> (n)
                       .release ());
}
