#include "storage/archiver_zstd.h"

#include <algorithm>
#include <cstring>

#include <zstd.h>

#include "storage/byte_shuffle.h"
#include "storage/storage_status.h"

namespace
{
struct context_deleter
{
  void operator() (ZSTD_CCtx *context) const { ZSTD_freeCCtx (context); }
};

// Each thread keeps one compression context for all the chunks it
// compresses, reset before each: its tables and window (some megabytes at
// the levels used) are made once per thread instead of once per chunk, and
// not faulted in again every time. Null when the system has no memory
// for it.
ZSTD_CCtx *thread_compression_context ()
{
  thread_local std::unique_ptr<ZSTD_CCtx, context_deleter> context (ZSTD_createCCtx ());
  return context.get ();
}

struct decompression_context_deleter
{
  void operator() (ZSTD_DCtx *context) const { ZSTD_freeDCtx (context); }
};

// Each thread keeps one decompression context for all the chunks it
// decompresses (a new one per chunk would take and free some 160 KB every
// time); null when the system has no memory for it.
ZSTD_DCtx *thread_decompression_context ()
{
  thread_local std::unique_ptr<ZSTD_DCtx, decompression_context_deleter>
    context (ZSTD_createDCtx ());
  return context.get ();
}

// Feeds one block to the frame. With ZSTD_e_continue the block must be
// consumed, with ZSTD_e_end the frame must be complete. A library error, or
// a call that moves nothing, fails instead of looping.
bool feed_block (ZSTD_CCtx *context, ZSTD_outBuffer &out, ZSTD_inBuffer &in,
                 ZSTD_EndDirective directive)
{
  for (;;)
    {
      const std::size_t in_before = in.pos, out_before = out.pos;
      const std::size_t left
        = ZSTD_compressStream2 (context, &out, &in, directive);
      if (ZSTD_isError (left))
        return false;
      const bool finished = directive == ZSTD_e_end ? left == 0
                                                    : in.pos == in.size;
      if (finished)
        return true;
      if (in.pos == in_before && out.pos == out_before)
        return false;
    }
}

bool compress_blocks (ZSTD_CCtx *context, const unsigned char *data,
                      std::uint64_t size, ZSTD_outBuffer &out)
{
  unsigned char scratch[byte_shuffle_block_size];
  for (std::uint64_t offset = 0; offset < size;)
    {
      const std::uint64_t block
        = std::min<std::uint64_t> (byte_shuffle_block_size, size - offset);
      if (block == byte_shuffle_block_size)
        byte_shuffle_8 (data + offset, scratch);
      else
        std::memcpy (scratch, data + offset, block);
      offset += block;
      ZSTD_inBuffer in = { scratch, block, 0 };
      if (!feed_block (context, out, in,
                       offset < size ? ZSTD_e_continue : ZSTD_e_end))
        return false;
    }
  return true;
}

void unshuffle_full_blocks (unsigned char *data, std::uint64_t size)
{
  unsigned char scratch[byte_shuffle_block_size];
  for (std::uint64_t offset = 0; offset + byte_shuffle_block_size <= size;
       offset += byte_shuffle_block_size)
    {
      std::memcpy (scratch, data + offset, byte_shuffle_block_size);
      byte_unshuffle_8 (scratch, data + offset);
    }
}
}

compressed_chunk_t archiver_zstd::compress (const unsigned char *data,
                                            std::uint64_t size) const
{
  compressed_chunk_t chunk;
  chunk.raw_size = size;
  if (size == 0)
    return chunk;
  const std::size_t bound = ZSTD_compressBound (size);
  ZSTD_CCtx *context = thread_compression_context ();
  if (ZSTD_isError (bound) || !context
      || ZSTD_isError (
        ZSTD_CCtx_reset (context, ZSTD_reset_session_and_parameters))
      || ZSTD_isError (ZSTD_CCtx_setParameter (
        context, ZSTD_c_compressionLevel, compression_level))
      || ZSTD_isError (ZSTD_CCtx_setParameter (context, ZSTD_c_nbWorkers, 0)))
    return chunk;
  chunk.data = make_byte_array (bound);
  ZSTD_outBuffer out = { chunk.data.get (), bound, 0 };
  if (!compress_blocks (context, data, size, out))
    {
      chunk.data.reset ();
      return chunk;
    }
  chunk.packed_size = out.pos;
  return chunk;
}

orvn_error_t archiver_zstd::decompress (const compressed_chunk_t &chunk,
                                        unsigned char *out,
                                        std::uint64_t out_size) const
{
  if (chunk.raw_size != out_size)
    return storage_failure ("Can't decompress chunk: wrong chunk size");
  // An empty stream is stored as no frame at all.
  if (chunk.packed_size == 0)
    return chunk.raw_size == 0 ? orvn_error_t ()
                               : storage_failure ("Couldn't unpack data");
  ZSTD_DCtx *context = thread_decompression_context ();
  if (!context)
    return storage_failure ("Couldn't unpack data");
  const std::size_t produced = ZSTD_decompressDCtx (
    context, out, chunk.raw_size, chunk.data.get (), chunk.packed_size);
  if (ZSTD_isError (produced) || produced != chunk.raw_size)
    return storage_failure ("Couldn't unpack data");
  unshuffle_full_blocks (out, chunk.raw_size);
  return orvn_error_t ();
}
