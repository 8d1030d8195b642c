/*
 * memory_chunk_writer and memory_chunk_reader work on one shared memory_chunk_file: the writer
 * stores the header, appends deep copies of the chunks it gets and counts finish calls, and the
 * reader hands back the header and the stored copies in the order they were appended. Both take
 * the index of the chunk at which they fail, -1 for none, so a test can make a transfer stop
 * partway. The file is held by reference and has to outlive both.
 */
#pragma once

// A chunk file kept in memory for tests of the chunk drivers and the packed
// storages: the sink records what it is given, the source gives it back.
// Either can be told to fail at one chunk.

#include <cstring>
#include <optional>
#include <vector>

#include "storage/compressed_chunk_io.h"

struct memory_chunk_file
{
  // Each entry owns its own copy of the chunk's data, independent of the buffers the writer was
  // given.
  std::vector<compressed_chunk_t> chunks;
  std::optional<compressed_file_info> header;
  // Lets a test check how many times a driver called finish.
  int finish_calls = 0;
};

// Duplicates packed_size bytes into a new array; with packed_size 0 memcpy is skipped, so an empty
// chunk's data pointer is never read.
inline compressed_chunk_t copy_chunk (const compressed_chunk_t &chunk)
{
  compressed_chunk_t copy;
  copy.raw_size = chunk.raw_size;
  copy.packed_size = chunk.packed_size;
  copy.data = make_byte_array (chunk.packed_size);
  if (chunk.packed_size > 0)
    std::memcpy (copy.data.get (), chunk.data.get (), chunk.packed_size);
  return copy;
}

class memory_chunk_writer : public compressed_chunk_writer
{
public:
  explicit memory_chunk_writer (memory_chunk_file &file_, int fail_at = -1)
    : file (file_), fail_at_chunk (fail_at)
  {
  }
  orvn_error_t write_header (const compressed_file_info &info) override
  {
    file.header = info;
    return orvn_error_t ();
  }
  orvn_error_t write_chunk (const compressed_chunk_t &chunk) override
  {
    // Fails when the next chunk would get index fail_at_chunk: fail_at 2 stores chunks 0 and 1,
    // refuses the third, and keeps refusing, as the count stays at 2.
    if (static_cast<int> (file.chunks.size ()) == fail_at_chunk)
      return orvn_error_t ("disk full");
    file.chunks.push_back (copy_chunk (chunk));
    return orvn_error_t ();
  }
  orvn_error_t finish () override
  {
    ++file.finish_calls;
    return orvn_error_t ();
  }

private:
  // A reference to the test's file: what is written is seen at once by a reader over the same
  // file.
  memory_chunk_file &file;
  int fail_at_chunk;
};

class memory_chunk_reader : public compressed_chunk_reader
{
public:
  explicit memory_chunk_reader (const memory_chunk_file &file_,
                                int fail_at = -1)
    : file (file_), fail_at_chunk (fail_at)
  {
  }
  orvn_error_t read_header (compressed_file_info &info) override
  {
    // Reading the header before any was written fails.
    if (!file.header)
      return orvn_error_t ("no header");
    info = *file.header;
    return orvn_error_t ();
  }
  orvn_error_t read_chunk (compressed_chunk_t &chunk) override
  {
    // Fails at index fail_at_chunk or once every stored chunk has been read; next does not move on
    // failure, so the reader keeps failing at that place.
    if (static_cast<int> (next) == fail_at_chunk || next >= file.chunks.size ())
      return orvn_error_t ("read failed");
    chunk = copy_chunk (file.chunks[next++]);
    return orvn_error_t ();
  }

private:
  const memory_chunk_file &file;
  // Index of the next chunk to hand out, counted per reader; the file itself is never changed.
  std::size_t next = 0;
  int fail_at_chunk;
};
