/*
 * Maps the archiver type numbers of the chunk file header to an archiver object, a header name and
 * an upper bound on packed size. The three switches must list the same types; each gives null, an
 * empty name or 0 for an unknown type.
 */
#include "storage/archiver.h"

#include <zlib.h>
#include <zstd.h>

#include "storage/archiver_zlib.h"
#include "storage/archiver_zstd.h"
#include "storage/copy_archiver.h"

std::unique_ptr<archiver> make_archiver (std::int32_t type)
{
  switch (type)
    {
    case archiver_type_none:
      return std::make_unique<copy_archiver> ();
    case archiver_type_zlib:
      return std::make_unique<archiver_zlib> ();
    case archiver_type_zstd:
      return std::make_unique<archiver_zstd> ();
    default:
      return nullptr;
    }
}

const char *archiver_type_name (std::int32_t type)
{
  switch (type)
    {
    case archiver_type_none:
      return "none";
    case archiver_type_zlib:
      return "zlib";
    case archiver_type_zstd:
      return "zstd";
    default:
      return "";
    }
}

std::uint64_t archiver_packed_size_limit (std::int32_t type,
                                          std::uint64_t raw_size)
{
  switch (type)
    {
    case archiver_type_none:
      return raw_size;
    case archiver_type_zlib:
      return compressBound (raw_size);
    case archiver_type_zstd:
      return ZSTD_compressBound (raw_size);
    default:
      return 0;
    }
}

bool compression_failed (const compressed_chunk_t &chunk)
{
  // An empty chunk without packed bytes is not a failure, since there was nothing to compress.
  return chunk.raw_size > 0 && !chunk.data;
}
