#pragma once

// Archiver type 1: one zlib stream (deflate at zlib's default level) per
// chunk. Serves chunks below 4 GiB. Stateless; thread-safe.

#include "storage/archiver.h"

class archiver_zlib : public archiver
{
public:
  std::int32_t type () const override { return archiver_type_zlib; }
  compressed_chunk_t compress (const unsigned char *data,
                               std::uint64_t size) const override;
  orvn_error_t decompress (const compressed_chunk_t &chunk, unsigned char *out,
                           std::uint64_t out_size) const override;
};
