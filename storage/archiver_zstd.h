#pragma once

// Archiver type 2: one zstd frame per chunk, of the raw bytes after the
// 8-byte byte-plane shuffle of every full 8192-byte block. Every compression
// makes its own context and scratch block; decompression uses one context
// per thread, kept while the thread lives: thread-safe.

#include "storage/archiver.h"

class archiver_zstd : public archiver
{
public:
  std::int32_t type () const override { return archiver_type_zstd; }
  compressed_chunk_t compress (const unsigned char *data,
                               std::uint64_t size) const override;
  orvn_error_t decompress (const compressed_chunk_t &chunk, unsigned char *out,
                           std::uint64_t out_size) const override;

  const std::int32_t compression_level = 2;
};
