/*
 * Drives compressed_file_writer into an in-memory chunk file. One path is start_writing, then
 * write_data with owned or borrowed buffers, then finalize; the other is write_single_chunk in one
 * call. The stream is cut into chunks of compressed_file_write_chunk_size whatever the pieces
 * handed over. The header and the sink's single finish come only after every chunk is written. A
 * failed chunk write stops writing with no header, and destroying the writer mid-work leaves no
 * header either.
 */
#include <gtest/gtest.h>

#include "storage/compressed_file_writer.h"
#include "tests/storage/memory_chunk_file.h"
#include "tests/storage/test_bytes.h"

namespace
{
// The bytes of one chunk of a file written in pieces.
constexpr std::uint64_t piece = compressed_file_write_chunk_size;

std::vector<std::uint64_t> raw_sizes (const memory_chunk_file &file)
{
  std::vector<std::uint64_t> sizes;
  for (const compressed_chunk_t &chunk : file.chunks)
    sizes.push_back (chunk.raw_size);
  return sizes;
}

std::uint64_t packed_total (const memory_chunk_file &file)
{
  std::uint64_t total = 0;
  for (const compressed_chunk_t &chunk : file.chunks)
    total += chunk.packed_size;
  return total;
}

// Builds the flexible_ptr from a unique_ptr, unlike the raw pointers of the borrowed-buffer case;
// make_unique_for_overwrite skips zeroing because memcpy fills every byte.
flexible_ptr<unsigned char[]> owned_copy (const std::vector<unsigned char> &v)
{
  auto bytes = std::make_unique_for_overwrite<unsigned char[]> (v.size ());
  std::memcpy (bytes.get (), v.data (), v.size ());
  return flexible_ptr<unsigned char[]> (std::move (bytes));
}
}

TEST (compressed_file_writer, pieces_become_chunks_of_the_write_chunk_size_then_the_header)
{
  struct layout
  {
    std::uint64_t size;
    std::vector<std::uint64_t> chunks;
    // Mappers of the pipeline; 0 for one per processor.
    std::int32_t workers;
  };
  // Exactly one piece makes one chunk, and one byte more adds a 1-byte chunk. 3 * piece + 5 makes
  // three full chunks and a 5-byte one, run with one and with three workers.
  const layout layouts[] = {
    { piece, { piece }, 0 },
    { piece + 1, { piece, 1 }, 0 },
    { 3 * piece + 5, { piece, piece, piece, 5 }, 1 },
    { 3 * piece + 5, { piece, piece, piece, 5 }, 3 },
  };
  // The archiver's own work is tested with the archivers.
  auto packer = make_archiver (archiver_type_none);
  for (const layout &l : layouts)
    {
      SCOPED_TRACE (testing::Message ()
                    << l.size << " bytes, workers " << l.workers);
      const auto stream = sample_bytes (l.size);
      memory_chunk_file file;
      memory_chunk_writer sink (file);
      compressed_file_writer writer (packer.get ());
      writer.set_worker_count (l.workers);
      writer.start_writing (&sink);
      writer.write_data (owned_copy (stream), stream.size ());
      const orvn_error_t status = writer.finalize ();
      ASSERT_TRUE (status.ok ()) << status.message;
      EXPECT_EQ (raw_sizes (file), l.chunks);
      ASSERT_TRUE (file.header.has_value ());
      EXPECT_EQ (file.header->version, 0);
      EXPECT_EQ (file.header->archiver_type, archiver_type_none);
      EXPECT_EQ (file.header->original_size, l.size);
      EXPECT_EQ (file.header->compressed_size, packed_total (file));
      EXPECT_EQ (file.header->chunk_count, l.chunks.size ());
      // finish is reached once, after the header.
      EXPECT_EQ (file.finish_calls, 1);

      // Decoding each chunk and joining the results must reproduce the stream, which checks chunk
      // order and bytes.
      std::vector<unsigned char> back;
      for (const compressed_chunk_t &chunk : file.chunks)
        {
          std::vector<unsigned char> piece (chunk.raw_size);
          ASSERT_TRUE (
            packer->decompress (chunk, piece.data (), piece.size ()).ok ());
          back.insert (back.end (), piece.begin (), piece.end ());
        }
      EXPECT_EQ (back, stream);
    }
}

TEST (compressed_file_writer, borrowed_buffers_of_several_calls_keep_stream_order)
{
  auto packer = make_archiver (archiver_type_none);
  const auto first = sample_bytes (piece, 1);
  const auto second = sample_bytes (3, 2);
  memory_chunk_file file;
  memory_chunk_writer sink (file);
  compressed_file_writer writer (packer.get ());
  writer.start_writing (&sink);
  // Raw pointers over the vectors, which stay alive until finalize returns.
  writer.write_data (
    flexible_ptr<unsigned char[]> (const_cast<unsigned char *> (first.data ())),
    first.size ());
  writer.write_data (flexible_ptr<unsigned char[]> (
                       const_cast<unsigned char *> (second.data ())),
                     second.size ());
  // A null buffer of size 0 adds no chunk and leaves the count at two.
  writer.write_data (flexible_ptr<unsigned char[]> (), 0);
  ASSERT_TRUE (writer.finalize ().ok ());
  ASSERT_EQ (file.chunks.size (), 2u);
  // The none archiver leaves bytes as they are, so chunk data equals the input.
  EXPECT_EQ (0, std::memcmp (file.chunks[0].data.get (), first.data (), piece));
  EXPECT_EQ (0, std::memcmp (file.chunks[1].data.get (), second.data (), 3));
}

TEST (compressed_file_writer, failure_on_a_chunk_stops_writing_and_leaves_no_header)
{
  auto packer = make_archiver (archiver_type_none);
  const auto stream = sample_bytes (2 * piece + 7);
  memory_chunk_file file;
  // Given 1, the sink takes one chunk and fails the next with "disk full", as the expectations
  // show.
  memory_chunk_writer sink (file, 1);
  compressed_file_writer writer (packer.get ());
  writer.start_writing (&sink);
  writer.write_data (owned_copy (stream), stream.size ());
  const orvn_error_t status = writer.finalize ();
  EXPECT_FALSE (status.ok ());
  EXPECT_EQ (status.message, "disk full");
  // Of three chunks (2 * piece + 7) only the first is stored; no header is written and finish is
  // never called.
  EXPECT_EQ (file.chunks.size (), 1u);
  EXPECT_FALSE (file.header.has_value ());
  EXPECT_EQ (file.finish_calls, 0);
}

TEST (compressed_file_writer, single_chunk_on_the_calling_thread_also_when_empty)
{
  for (std::int32_t type :
       { archiver_type_none, archiver_type_zlib, archiver_type_zstd })
    for (std::size_t size : { std::size_t (0), std::size_t (100) })
      {
        SCOPED_TRACE (testing::Message () << type << " size " << size);
        auto packer = make_archiver (type);
        const auto stream = sample_bytes (size);
        memory_chunk_file file;
        memory_chunk_writer sink (file);
        compressed_file_writer writer (packer.get ());
        ASSERT_TRUE (
          writer.write_single_chunk (&sink, stream.data (), size).ok ());
        ASSERT_EQ (file.chunks.size (), 1u);
        EXPECT_EQ (file.chunks[0].raw_size, size);
        // Empty input must give packed size 0 for none and zstd; zlib's size for empty input is
        // not checked.
        if (size == 0 && type != archiver_type_zlib)
          {
            EXPECT_EQ (file.chunks[0].packed_size, 0u);
          }
        ASSERT_TRUE (file.header.has_value ());
        EXPECT_EQ (file.header->original_size, size);
        EXPECT_EQ (file.header->chunk_count, 1u);
        EXPECT_EQ (file.finish_calls, 1);
      }
}

TEST (compressed_file_writer, destroyed_with_work_in_flight_stops_cleanly)
{
  auto packer = make_archiver (archiver_type_none);
  memory_chunk_file file;
  memory_chunk_writer sink (file);
  {
    // Two full pieces are handed over and the writer leaves scope without finalize, so its
    // destructor must stop the pending work; the header stays unwritten.
    compressed_file_writer writer (packer.get ());
    writer.start_writing (&sink);
    writer.write_data (owned_copy (sample_bytes (2 * piece)), 2 * piece);
  }
  EXPECT_FALSE (file.header.has_value ());
}
