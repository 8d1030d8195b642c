/*
 * Packs and unpacks one chunk as a single zlib stream through zlib's one-call compress and
 * uncompress functions. Sizes above the 32-bit range are refused in both directions.
 */
#include "storage/archiver_zlib.h"

#include <limits>

#include <zlib.h>

#include "storage/storage_status.h"

namespace
{
// zlib's uLong length type is only guaranteed 32 bits, so no size passed to it may exceed this.
constexpr std::uint64_t largest_zlib_chunk
  = std::numeric_limits<std::uint32_t>::max ();
}

compressed_chunk_t archiver_zlib::compress (const unsigned char *data,
                                            std::uint64_t size) const
{
  compressed_chunk_t chunk;
  chunk.raw_size = size;
  // A chunk too large for zlib returns with its raw size but no data, which compression_failed
  // reports.
  if (size > largest_zlib_chunk)
    return chunk;
  // packed enters as the buffer's capacity and comes back as the bytes written, which becomes
  // packed_size.
  uLongf packed = compressBound (size);
  chunk.data = make_byte_array (packed);
  if (::compress (chunk.data.get (), &packed, data, size) != Z_OK)
    {
      chunk.data.reset ();
      return chunk;
    }
  chunk.packed_size = packed;
  return chunk;
}

orvn_error_t archiver_zlib::decompress (const compressed_chunk_t &chunk,
                                        unsigned char *out,
                                        std::uint64_t out_size) const
{
  if (chunk.raw_size != out_size)
    return storage_failure ("Can't decompress chunk: wrong chunk size");
  if (chunk.raw_size > largest_zlib_chunk
      || chunk.packed_size > largest_zlib_chunk)
    return storage_failure ("Couldn't unpack data");
  uLongf produced = chunk.raw_size;
  int result = ::uncompress (out, &produced, chunk.data.get (),
                             chunk.packed_size);
  // A stream that inflates to fewer bytes than the declared raw size is refused too.
  if (result != Z_OK || produced != chunk.raw_size)
    return storage_failure ("Couldn't unpack data");
  return orvn_error_t ();
}
