#pragma once

// Archivers compress one chunk of a compressed chunk file and decompress it
// again. An archiver is immutable after construction: one object serves any
// number of threads at once. Owned by whoever called make_archiver.

#include <cstdint>
#include <memory>

#include "foundation/error_record.h"
#include "storage/compressed_chunk.h"

// Archiver types as the chunk file header names them.
enum archiver_type : std::int32_t
{
  archiver_type_none = 0,
  archiver_type_zlib = 1,
  archiver_type_zstd = 2,
  archiver_type_count = 3
};

class archiver
{
public:
  virtual ~archiver () = default;
  virtual std::int32_t type () const = 0;
  // Always gives a chunk whose raw size is `size`. Should the compression
  // library itself fail, the chunk holds no packed bytes (see
  // compression_failed); no other failure exists.
  virtual compressed_chunk_t compress (const unsigned char *data,
                                       std::uint64_t size) const = 0;
  // Unpacks `chunk` into exactly `out_size` bytes at `out`. A failure may
  // have written part of the output.
  virtual orvn_error_t decompress (const compressed_chunk_t &chunk,
                                   unsigned char *out,
                                   std::uint64_t out_size) const = 0;
};

// 0 copy, 1 zlib, 2 zstd; null for any other type.
std::unique_ptr<archiver> make_archiver (std::int32_t type);

// Header name of a type: "none", "zlib", "zstd"; "" for any other type.
const char *archiver_type_name (std::int32_t type);

// The largest packed size the archiver of `type` produces for `raw_size`
// bytes; 0 for an unknown type. Readers refuse chunks that declare more.
std::uint64_t archiver_packed_size_limit (std::int32_t type,
                                          std::uint64_t raw_size);

// Whether `chunk` is the result of a compression that the library could not
// complete (raw bytes but no packed bytes).
bool compression_failed (const compressed_chunk_t &chunk);
