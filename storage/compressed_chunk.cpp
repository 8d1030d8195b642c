#include "storage/compressed_chunk.h"

std::unique_ptr<unsigned char[]> make_byte_array (std::uint64_t n)
{
  if (n == 0)
    return nullptr;
  return std::make_unique_for_overwrite<unsigned char[]> (n);
}
