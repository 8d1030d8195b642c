#pragma once

// Reads a compressed chunk file: the header first, then the chunks in
// order. Sizes read from the file are checked before anything is allocated:
// the header's chunk count must fit the file, every chunk's raw size must be
// at most one chunk of the stream (chunk_file_settings) and above 0 unless it is the file's only
// chunk, its packed size within what the archiver can produce and what is
// left of the file, and the raw sizes must add up to the header's original
// size. Owns its stream (closed by the destructor).
// One thread at a time.

#include <cstdio>
#include <string>

#include "storage/compressed_chunk_io.h"

class compressed_chunk_reader_file : public compressed_chunk_reader
{
public:
  compressed_chunk_reader_file () = default;
  compressed_chunk_reader_file (const compressed_chunk_reader_file &) = delete;
  compressed_chunk_reader_file &operator= (const compressed_chunk_reader_file &)
    = delete;
  ~compressed_chunk_reader_file () override;

  orvn_error_t open (const std::string &path);
  // Exactly n bytes or a failure.
  orvn_error_t read_bytes (void *buffer, std::uint64_t n);

  // Leaves the stream at the first chunk.
  orvn_error_t read_header (compressed_file_info &info) override;
  orvn_error_t read_chunk (compressed_chunk_t &chunk) override;

private:
  orvn_error_t read_failure () const;
  orvn_error_t check_header (const compressed_file_info &info) const;
  bool chunk_sizes_fit (std::uint64_t raw_size,
                        std::uint64_t packed_size) const;

  std::string path;
  std::FILE *stream = nullptr;
  // Size of the file; all bits set when the system cannot tell.
  std::uint64_t file_size = ~0ull;
  // Offset of the next byte the stream gives.
  std::uint64_t offset = 0;
  // What the header promises and the chunks read so far have not delivered.
  std::int32_t archiver_type = archiver_type_count;
  bool single_chunk = false;
  std::uint64_t chunks_left = 0;
  std::uint64_t raw_bytes_left = 0;
  // The largest raw size of one chunk: the setting's chunk size when the
  // header was read.
  std::uint64_t chunk_limit = compressed_file_chunk_size;
};
