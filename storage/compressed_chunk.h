#pragma once

// The units that travel between the archivers, the chunk file classes and the
// packed storages. Both are move-only value types that own their bytes; not
// thread-safe (one thread at a time, handed over by moving).

#include <cstdint>
#include <memory>

#include "foundation/error_record.h"

// The largest raw size any chunk of a chunk file may declare (10 MiB).
inline constexpr std::uint64_t compressed_file_chunk_size = 0xA00000;
// Bytes of the stream in one chunk of a file written in pieces (2.5 MiB):
// the chunks of one file are compressed on several threads at once, and
// smaller ones keep the threads' work within the processors' caches and
// let the writing of the first chunks start sooner and the last ones end
// sooner. Any size up to compressed_file_chunk_size makes an ordinary file.
inline constexpr std::uint64_t compressed_file_write_chunk_size = 0x280000;

// Frees a byte array: a pooled one goes back to the chunk buffer pool, any
// other is deleted.
struct byte_array_deleter
{
  bool pooled = false;
  void operator() (unsigned char *bytes) const;
};

// An owned array of bytes, moved from thread to thread with its chunk.
using byte_array = std::unique_ptr<unsigned char[], byte_array_deleter>;

// One chunk as an archiver produced it. In memory the packed size comes
// first; on disk the raw size does.
struct compressed_chunk_t
{
  std::uint64_t packed_size = 0;
  std::uint64_t raw_size = 0;
  byte_array data;
};

// One decompressed chunk, or a failure, on its way to a chunk receiver.
// `data` may be null (empty chunk or read failure).
struct decompressed_chunk_t
{
  byte_array data;
  std::uint64_t size = 0;
  orvn_error_t status;
};

// An uninitialised byte array of n bytes (null for 0). Arrays of about a
// chunk come from the chunk buffer pool.
byte_array make_byte_array (std::uint64_t n);
