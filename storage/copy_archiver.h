#pragma once

// Archiver type 0: the packed bytes are the raw bytes. Stateless; thread-safe.

#include "storage/archiver.h"

class copy_archiver : public archiver
{
public:
  std::int32_t type () const override { return archiver_type_none; }
  compressed_chunk_t compress (const unsigned char *data,
                               std::uint64_t size) const override;
  orvn_error_t decompress (const compressed_chunk_t &chunk, unsigned char *out,
                           std::uint64_t out_size) const override;
};
