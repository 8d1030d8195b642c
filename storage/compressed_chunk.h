#pragma once

// The units that travel between the archivers, the chunk file classes and the
// packed storages. Both are move-only value types that own their bytes; not
// thread-safe (one thread at a time, handed over by moving).

#include <cstdint>
#include <memory>

#include "foundation/error_record.h"

// Bytes of the stream in one chunk of a file written in pieces; also the
// largest raw size any chunk of a chunk file may declare.
inline constexpr std::uint64_t compressed_file_chunk_size = 0xA00000;

// One chunk as an archiver produced it. In memory the packed size comes
// first; on disk the raw size does.
struct compressed_chunk_t
{
  std::uint64_t packed_size = 0;
  std::uint64_t raw_size = 0;
  std::unique_ptr<unsigned char[]> data;
};

// One decompressed chunk, or a failure, on its way to a chunk receiver.
// `data` may be null (empty chunk or read failure).
struct decompressed_chunk_t
{
  std::unique_ptr<unsigned char[]> data;
  std::uint64_t size = 0;
  orvn_error_t status;
};

// An uninitialised byte array of n bytes (null for 0).
std::unique_ptr<unsigned char[]> make_byte_array (std::uint64_t n);
