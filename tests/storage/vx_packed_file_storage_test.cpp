/*
 * Tests that pair vx_packed_file_write_storage, which cuts a byte stream into chunks of
 * compressed_file_write_chunk_size and hands them, packed with the chosen archiver, to a chunk
 * writer, with vx_packed_file_read_storage, which fetches the chunks through a chunk reader and
 * unpacks them. memory_chunk_file keeps the chunks and a header in memory (archiver type, chunk
 * count, original size), so tests can damage either one. Most reading tests run twice under
 * scoped_chunk_file_settings: once with chunks read in background threads and once on the calling
 * thread. They cover round trips, growth of the write buffer, marks that keep chunks alive,
 * failures that close the storage and leave a message for finish, and stopping a reader that is
 * blocked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "storage/copy_archiver.h"
#include "storage/vx_packed_file_read_storage.h"
#include "storage/vx_packed_file_write_storage.h"
#include "tests/storage/memory_chunk_file.h"
#include "tests/storage/scoped_chunk_file_settings.h"
#include "tests/storage/test_bytes.h"

namespace
{
// The bytes of one chunk of a file written in pieces.
constexpr std::uint64_t chunk = compressed_file_write_chunk_size;

// Writes `stream` through a write storage in pieces of `piece` bytes.
memory_chunk_file write_stream (const std::vector<unsigned char> &stream,
                                std::size_t piece,
                                int archiver_type = archiver_type_none)
{
  // Writes the stream in pieces, the last one possibly shorter (5 bytes in pieces of 2 go as 2, 2,
  // 1). The position must equal the stream length and finish must succeed before the file is
  // returned.
  memory_chunk_file file;
  vx_packed_file_write_storage storage (
    flexible_ptr<compressed_chunk_writer> (
      std::make_unique<memory_chunk_writer> (file)),
    archiver_type);
  for (std::size_t at = 0; at < stream.size (); at += piece)
    {
      const std::size_t n = std::min (piece, stream.size () - at);
      EXPECT_EQ (storage.write (stream.data () + at, n), n);
    }
  EXPECT_EQ (storage.position (), stream.size ());
  const orvn_error_t status = storage.finish ();
  EXPECT_TRUE (status.ok ()) << status.message;
  return file;
}

// fail_at -1 leaves every read working; any other value is the index of the chunk whose read fails
// (0 for the first chunk).
std::unique_ptr<vx_packed_file_read_storage>
reader_of (const memory_chunk_file &file, int fail_at = -1)
{
  return std::make_unique<vx_packed_file_read_storage> (
    flexible_ptr<compressed_chunk_reader> (
      std::make_unique<memory_chunk_reader> (file, fail_at)));
}

// A file of three chunks: two whole ones and 5 bytes.
const std::vector<unsigned char> &three_chunk_stream ()
{
  // Built once and shared by several tests: 2*chunk+5 bytes written in pieces of one chunk give
  // two whole chunks and one of 5 bytes.
  static const auto stream = sample_bytes (2 * chunk + 5);
  return stream;
}

const memory_chunk_file &three_chunk_file ()
{
  static const memory_chunk_file file
    = write_stream (three_chunk_stream (), chunk);
  return file;
}
}

TEST (vx_packed_file_storage, round_trip_in_odd_pieces_for_every_archiver)
{
  for (const bool background : { true, false })
    {
      SCOPED_TRACE (background ? "in the background" : "on the calling thread");
      const scoped_chunk_file_settings settings (reading_in_background (background));
      // Each shape gives the stream size, the write and read piece sizes, and the chunk count
      // expected; an empty stream still makes one chunk, and chunk+1 bytes make two.
      struct shape
      {
        std::size_t size;
        std::size_t write_piece;
        std::size_t read_piece;
        std::size_t chunks;
      };
      const shape shapes[] = {
        { 0, 1, 7, 1 },
        { 1, 1, 7, 1 },
        { 100000, 4097, 999, 1 },
        { chunk, chunk, 3 << 20, 1 },
        { chunk + 1, 1 << 20, 4 << 20, 2 },
      };
      for (std::int32_t type :
           { archiver_type_none, archiver_type_zlib, archiver_type_zstd })
        for (const shape &s : shapes)
          {
            // Only the "none" archiver runs the shapes of a chunk or more, so compressed types are
            // tried within a single chunk.
            if (type != archiver_type_none && s.size >= chunk)
              continue; // compression across chunks is covered by "none"
            SCOPED_TRACE (testing::Message ()
                          << archiver_type_name (type) << " size " << s.size);
            const auto stream = sample_bytes (s.size);
            const memory_chunk_file file
              = write_stream (stream, s.write_piece, type);
            ASSERT_EQ (file.chunks.size (), s.chunks);
            ASSERT_TRUE (file.header.has_value ());
            EXPECT_EQ (file.header->archiver_type, type);

            auto storage = reader_of (file);
            // Before the first read the reader does not know the length yet, so remaining reports
            // 0.
            EXPECT_EQ (storage->remaining (), 0u);
            std::vector<unsigned char> back;
            for (;;)
              {
                const auto piece = read_n (*storage, s.read_piece);
                back.insert (back.end (), piece.begin (), piece.end ());
                // The loop stops at the first short read; if the size is a multiple of read_piece,
                // a final empty read ends it. For size 0, the first 7-byte read returns 0.
                if (piece.size () < s.read_piece)
                  break;
              }
            EXPECT_EQ (back, stream);
            EXPECT_EQ (storage->remaining (), 0u);
            EXPECT_TRUE (storage->finish ().ok ());
          }
    }
}

TEST (vx_packed_file_storage, write_buffer_grows_by_fours_up_to_one_chunk_then_is_taken_whole)
{
  memory_chunk_file file;
  vx_packed_file_write_storage storage (flexible_ptr<compressed_chunk_writer> (
    std::make_unique<memory_chunk_writer> (file)));
  const std::vector<unsigned char> kib (1024, 0x5A);
  std::vector<std::uint64_t> capacities;
  // The capacity is recorded after each 1 KiB write, but only when it changes: it grows fourfold
  // up to 1 MiB, then to a whole chunk, and drops to 0 once the full chunk has been handed on.
  for (std::uint64_t written = 0; written < chunk; written += kib.size ())
    {
      storage.write (kib.data (), kib.size ());
      if (capacities.empty () || capacities.back () != storage.buffer_capacity ())
        capacities.push_back (storage.buffer_capacity ());
    }
  const std::vector<std::uint64_t> expected = { 4096, 16384, 65536, 262144, 1048576, chunk, 0 };
  EXPECT_EQ (capacities, expected);
  // The stream goes on: its next chunk gets a whole buffer at once.
  storage.write (kib.data (), kib.size ());
  EXPECT_EQ (storage.buffer_capacity (), chunk);
  EXPECT_TRUE (storage.finish ().ok ());
  EXPECT_EQ (file.chunks.size (), 2u);
  // original_size covers the whole stream across both chunks: chunk + 1024.
  EXPECT_EQ (file.header->original_size, chunk + kib.size ());
}

TEST (vx_packed_file_storage, remaining_counts_down_once_reading_has_started)
{
  const auto stream = sample_bytes (100);
  const memory_chunk_file file = write_stream (stream, 100);
  auto storage = reader_of (file);
  EXPECT_EQ (storage->remaining (), 0u);
  EXPECT_EQ (storage->size (), 0u);
  EXPECT_EQ (read_n (*storage, 1), slice (stream, 0, 1));
  EXPECT_EQ (storage->remaining (), 99u);
  EXPECT_TRUE (storage->skip (98));
  EXPECT_EQ (storage->position (), 99u);
  // From 99 only 1 byte is left, so skipping 2 fails, yet the position still moves to the end at
  // 100.
  EXPECT_FALSE (storage->skip (2));
  EXPECT_EQ (storage->position (), 100u);
}

TEST (vx_packed_file_storage, mark_keeps_its_chunk_until_released)
{
  for (const bool background : { true, false })
    {
      SCOPED_TRACE (background ? "in the background" : "on the calling thread");
      const scoped_chunk_file_settings settings (reading_in_background (background));
      const auto &stream = three_chunk_stream ();
      auto storage = reader_of (three_chunk_file ());
      EXPECT_EQ (read_n (*storage, 5), slice (stream, 0, 5));
      std::any mark = storage->save_position (0);
      // This mark lies one chunk past position 5, at chunk+5, inside the second chunk.
      std::any ahead = storage->save_position (chunk);

      // From 5 the skip lands on chunk+15, in the second chunk; the first chunk stays held for the
      // mark at 5, so two chunks are kept.
      EXPECT_TRUE (storage->skip (chunk + 10));
      EXPECT_EQ (storage->kept_chunk_count (), 2u);
      ASSERT_TRUE (storage->restore_position (&mark));
      EXPECT_EQ (storage->position (), 5u);
      EXPECT_EQ (read_n (*storage, 7), slice (stream, 5, 7));

      // Ahead of the position: the bytes in between are passed over.
      ASSERT_TRUE (storage->restore_position (&ahead));
      // After reading 7 bytes at the mark, the position is 12; restoring to chunk+5 moves forward
      // into the second chunk.
      EXPECT_EQ (storage->position (), chunk + 5);
      EXPECT_EQ (read_n (*storage, 3), slice (stream, chunk + 5, 3));

      // Releasing the mark in the first chunk frees it; the other mark lies in
      // the current chunk.
      EXPECT_EQ (storage->kept_chunk_count (), 2u);
      // Dropping the only mark in the first chunk frees that chunk; the mark ahead lies in the
      // current chunk, so dropping it changes nothing.
      mark = std::any ();
      EXPECT_EQ (storage->kept_chunk_count (), 1u);
      ahead = std::any ();
      EXPECT_EQ (storage->kept_chunk_count (), 1u);
      EXPECT_TRUE (storage->finish ().ok ());
    }
}

TEST (vx_packed_file_storage, marks_of_another_kind_are_refused)
{
  const memory_chunk_file small = write_stream (sample_bytes (10), 10);
  auto storage = reader_of (small);
  // A plain std::uint64_t mark, the kind vx_file_storage uses, makes the packed reader throw; the
  // writer hands out an empty mark and refuses restores by returning false.
  const std::any wrong = std::uint64_t (3);
  EXPECT_THROW (storage->restore_position (&wrong), std::bad_any_cast);
  EXPECT_THROW (storage->restore_position (nullptr), std::bad_any_cast);
  memory_chunk_file file;
  vx_packed_file_write_storage writer (flexible_ptr<compressed_chunk_writer> (
    std::make_unique<memory_chunk_writer> (file)));
  EXPECT_FALSE (writer.save_position (0).has_value ());
  EXPECT_FALSE (writer.restore_position (&wrong));
}

TEST (vx_packed_file_storage, failures_of_the_file_make_the_storage_unusable)
{
  for (const bool background : { true, false })
    {
      SCOPED_TRACE (background ? "in the background" : "on the calling thread");
      const scoped_chunk_file_settings settings (reading_in_background (background));
      struct failure
      {
        const char *name;
        memory_chunk_file file;
        int fail_at;
        std::size_t readable;
        const char *message;
      };
      memory_chunk_file damaged
        = write_stream (sample_bytes (chunk + 100), chunk);
      // Shrinking the recorded packed size of the second chunk by 2 makes it fail to unpack, while
      // the first chunk still reads in full.
      damaged.chunks[1].packed_size -= 2;
      memory_chunk_file headless = write_stream (sample_bytes (10), 10);
      headless.header.reset ();
      memory_chunk_file unknown_archiver
        = write_stream (sample_bytes (chunk + 1), chunk);
      // archiver_type_count is not a type the reader accepts; the message shows an empty name for
      // it.
      unknown_archiver.header->archiver_type = archiver_type_count;
      failure failures[] = {
        { "no header", std::move (headless), -1, 0, "no header" },
        { "second chunk not decompressible", std::move (damaged), -1, chunk,
          "Can't decompress chunk" },
        { "second chunk unreadable", write_stream (sample_bytes (chunk + 1), chunk),
          1, chunk, "read failed" },
        { "only chunk unreadable", write_stream (sample_bytes (10), 10), 0, 0,
          "read failed" },
        { "unknown archiver", std::move (unknown_archiver), -1, 0,
          "Invalid compressed file: unknown type ''" },
      };
      for (const failure &f : failures)
        {
          SCOPED_TRACE (f.name);
          auto storage = reader_of (f.file, f.fail_at);
          // The readable bytes come back, and the storage stays open; the next one-byte read hits
          // the failure, returns 0 and closes the storage; finish then gives that failure's
          // message.
          std::vector<unsigned char> buffer (f.readable + 1);
          if (f.readable > 0)
            {
              EXPECT_EQ (storage->read (buffer.data (), f.readable), f.readable);
            }
          EXPECT_TRUE (storage->is_open ());
          EXPECT_EQ (storage->read (buffer.data (), 1), 0u);
          EXPECT_FALSE (storage->is_open ());
          EXPECT_EQ (storage->read (buffer.data (), 1), 0u);
          EXPECT_EQ (storage->finish ().message, f.message);
        }
    }
}

TEST (vx_packed_file_storage, finish_after_one_byte_of_many_chunks_succeeds)
{
  auto storage = reader_of (three_chunk_file ());
  EXPECT_EQ (read_n (*storage, 1), slice (three_chunk_stream (), 0, 1));
  EXPECT_TRUE (storage->finish ().ok ());
  // Once finish has run, reads return nothing.
  EXPECT_EQ (read_n (*storage, 1).size (), 0u);
}

TEST (vx_packed_file_storage, destroying_an_unread_or_half_read_storage_stops_its_reader)
{
  {
    // The test passes if destruction returns, for both an unread storage and one that is half
    // read, rather than hanging on the reader.
    auto untouched = reader_of (three_chunk_file ());
  }
  auto storage = reader_of (three_chunk_file ());
  EXPECT_EQ (read_n (*storage, 2).size (), 2u);
  storage.reset ();
}

TEST (vx_packed_file_storage, finish_releases_a_reader_waiting_for_room_in_the_queue)
{
  // Many more chunks than the queue holds: the reader thread stays blocked
  // on the full queue while nobody reads.
  memory_chunk_file file;
  const copy_archiver packer;
  file.header.emplace ();
  file.header->archiver_type = archiver_type_none;
  // 64 chunks of 100 bytes, with a header filled by hand. Reading 150 bytes uses only the first
  // two chunks, so finish or destruction has to release the reader while it waits for room.
  const auto stream = sample_bytes (64 * 100);
  for (std::size_t at = 0; at < stream.size (); at += 100)
    file.chunks.push_back (packer.compress (stream.data () + at, 100));
  file.header->chunk_count = file.chunks.size ();
  file.header->original_size = stream.size ();
  for (const bool destroy : { false, true })
    {
      SCOPED_TRACE (destroy ? "destroyed" : "finished");
      auto storage = reader_of (file);
      EXPECT_EQ (read_n (*storage, 150), slice (stream, 0, 150));
      if (destroy)
        storage.reset ();
      else
        EXPECT_TRUE (storage->finish ().ok ());
    }
}

TEST (vx_packed_file_storage, chunks_short_of_the_header_fail_after_a_short_read)
{
  for (const bool background : { true, false })
    {
      SCOPED_TRACE (background ? "in the background" : "on the calling thread");
      const scoped_chunk_file_settings settings (reading_in_background (background));
      for (std::size_t chunks : { 1, 2 })
        {
          SCOPED_TRACE (chunks);
          const auto stream = sample_bytes (chunks == 1 ? 50 : chunk + 50);
          memory_chunk_file file = write_stream (stream, chunk);
          ASSERT_EQ (file.chunks.size (), chunks);
          // The header claims 10 bytes more than the chunks hold. A read for everything returns
          // only the real length, leaves 10 remaining and closes the storage.
          file.header->original_size += 10;
          auto storage = reader_of (file);
          std::vector<unsigned char> buffer (stream.size () + 10);
          EXPECT_EQ (storage->read (buffer.data (), buffer.size ()),
                     stream.size ());
          EXPECT_EQ (storage->remaining (), 10u);
          EXPECT_FALSE (storage->is_open ());
          EXPECT_EQ (storage->read (buffer.data (), 1), 0u);
          EXPECT_EQ (storage->finish ().message,
                     "Invalid compressed file: can't get file original size");
        }
    }
}

namespace
{
// Counts the entries in /proc/self/task, one for each thread of the process, so the check works
// only on Linux.
std::size_t thread_count ()
{
  std::size_t count = 0;
  for ([[maybe_unused]] const auto &entry :
       std::filesystem::directory_iterator ("/proc/self/task"))
    ++count;
  return count;
}
}

TEST (vx_packed_file_storage, reading_on_the_calling_thread_starts_no_thread)
{
  const auto &stream = three_chunk_stream ();
  const memory_chunk_file &file = three_chunk_file ();
  for (const bool background : { true, false })
    {
      SCOPED_TRACE (background ? "in the background" : "on the calling thread");
      const scoped_chunk_file_settings settings (reading_in_background (background));
      const std::size_t before = thread_count ();
      auto storage = reader_of (file);
      // The first read is what starts any threads, so the count is taken after it.
      EXPECT_EQ (read_n (*storage, 5), slice (stream, 0, 5));
      // The reader thread and the pipeline's reducer and mapper at least.
      if (background)
        EXPECT_GE (thread_count (), before + 3);
      else
        EXPECT_EQ (thread_count (), before);
      // Skipping the rest brings the position to the end, so finish does not have to stop a read
      // halfway through.
      EXPECT_TRUE (storage->skip (stream.size () - 5));
      EXPECT_TRUE (storage->finish ().ok ());
    }
}
