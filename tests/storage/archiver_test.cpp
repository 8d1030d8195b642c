/*
 * Tests the archivers that make_archiver gives for the none, zlib and zstd types. Each test
 * compresses sample bytes and decompresses them back, or damages the chunk in between. It checks
 * round trips at sizes around the 8192-byte block, empty input, the zstd frame's mix of shuffled
 * full blocks and a plain tail, and the exact refusal messages for a wrong output size or damaged
 * packed bytes. The helper unpack passes the output vector's length as the room decompress may
 * fill, so a test asks for a size mismatch just by sizing that vector.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <zstd.h>

#include "storage/archiver.h"
#include "storage/byte_shuffle.h"
#include "tests/storage/test_bytes.h"

namespace
{
// The length of `out` is the raw size decompress is told to expect, so a vector shorter than
// chunk.raw_size makes decompress refuse the chunk.
orvn_error_t unpack (const archiver &a, const compressed_chunk_t &chunk,
                     std::vector<unsigned char> &out)
{
  return a.decompress (chunk, out.data (), out.size ());
}

// The three types for which make_archiver returns an archiver, so each test loop runs once per
// type.
const std::int32_t every_type[]
  = { archiver_type_none, archiver_type_zlib, archiver_type_zstd };
}

TEST (make_archiver, gives_the_archiver_of_each_known_type_only)
{
  for (std::int32_t type : every_type)
    {
      auto a = make_archiver (type);
      ASSERT_NE (a, nullptr) << type;
      EXPECT_EQ (a->type (), type);
    }
  // Values outside 0 to 2 give no archiver, and archiver_type_name gives an empty name for them.
  EXPECT_EQ (make_archiver (3), nullptr);
  EXPECT_EQ (make_archiver (-1), nullptr);
  EXPECT_STREQ (archiver_type_name (0), "none");
  EXPECT_STREQ (archiver_type_name (1), "zlib");
  EXPECT_STREQ (archiver_type_name (2), "zstd");
  EXPECT_STREQ (archiver_type_name (3), "");
}

TEST (archiver, round_trip_across_block_boundaries)
{
  // The sizes are 0 and 1, one short of a 8192-byte block, exactly one block, one byte over, three
  // blocks plus a 5-byte tail, and a whole file chunk.
  const std::size_t sizes[] = { 0, 1, 8191, 8192, 8193, 3 * 8192 + 5,
                                compressed_file_chunk_size };
  for (std::int32_t type : every_type)
    for (std::size_t n : sizes)
      {
        SCOPED_TRACE (testing::Message ()
                      << archiver_type_name (type) << " size " << n);
        auto a = make_archiver (type);
        const auto raw = sample_bytes (n);
        const compressed_chunk_t chunk = a->compress (raw.data (), n);
        ASSERT_FALSE (compression_failed (chunk));
        EXPECT_EQ (chunk.raw_size, n);
        EXPECT_LE (chunk.packed_size, archiver_packed_size_limit (type, n));
        // Filling with 0xEE first means any byte that decompress fails to write shows up as a
        // mismatch with raw.
        std::vector<unsigned char> out (n, 0xEE);
        const orvn_error_t status = unpack (*a, chunk, out);
        EXPECT_TRUE (status.ok ()) << status.message;
        EXPECT_TRUE (status.message.empty ());
        EXPECT_EQ (out, raw);
      }
}

TEST (archiver, empty_input_packs_to_nothing_except_for_zlib)
{
  for (std::int32_t type : every_type)
    {
      auto a = make_archiver (type);
      const compressed_chunk_t chunk = a->compress (nullptr, 0);
      EXPECT_EQ (chunk.raw_size, 0u);
      // zlib writes bytes even for empty input, while the other two pack it to zero bytes;
      // decompressing into no buffer succeeds for all three.
      if (type == archiver_type_zlib)
        EXPECT_GT (chunk.packed_size, 0u);
      else
        EXPECT_EQ (chunk.packed_size, 0u) << archiver_type_name (type);
      EXPECT_TRUE (a->decompress (chunk, nullptr, 0).ok ());
    }
}

TEST (archiver, zstd_frame_holds_shuffled_full_blocks_and_plain_tail)
{
  // Every full 8192-byte block is shuffled; a shorter tail stays as it is.
  for (std::size_t n : { 8191, 8193, 2 * 8192 + 100 })
    {
      SCOPED_TRACE (n);
      const auto raw = sample_bytes (n);
      const compressed_chunk_t chunk
        = make_archiver (archiver_type_zstd)->compress (raw.data (), n);
      std::vector<unsigned char> frame (n);
      // Decoding with the zstd library directly skips the archiver's unshuffle, so the frame shows
      // the bytes exactly as they were stored.
      ASSERT_EQ (ZSTD_decompress (frame.data (), n, chunk.data.get (),
                                  chunk.packed_size),
                 n);
      std::vector<unsigned char> expected = raw;
      // For n = 16484 the loop shuffles the blocks at 0 and 8192 and stops, because 16384 + 8192 >
      // 16484; the last 100 bytes stay plain. For 8191 nothing is shuffled.
      for (std::size_t at = 0; at + 8192 <= n; at += 8192)
        byte_shuffle_8_scalar (raw.data () + at, expected.data () + at);
      EXPECT_EQ (frame, expected);
    }
}

TEST (archiver, output_of_another_size_is_refused_by_every_archiver)
{
  for (std::int32_t type : every_type)
    {
      auto a = make_archiver (type);
      const auto raw = sample_bytes (100);
      const compressed_chunk_t chunk = a->compress (raw.data (), raw.size ());
      // 99 bytes of room for 100 raw bytes; all three archivers refuse this with the same message.
      std::vector<unsigned char> out (99);
      const orvn_error_t status = unpack (*a, chunk, out);
      EXPECT_FALSE (status.ok ());
      EXPECT_EQ (status.message, "Can't decompress chunk: wrong chunk size")
        << archiver_type_name (type);
    }
}

TEST (archiver, copy_chunk_with_differing_sizes_is_refused)
{
  auto a = make_archiver (archiver_type_none);
  const auto raw = sample_bytes (64);
  compressed_chunk_t chunk = a->compress (raw.data (), raw.size ());
  // For the none archiver, a packed size that differs from the raw size gets a shorter message
  // than a wrong output size does.
  chunk.packed_size = 63;
  std::vector<unsigned char> out (64);
  EXPECT_EQ (unpack (*a, chunk, out).message, "Can't decompress chunk");
}

TEST (archiver, damaged_packed_bytes_fail_to_unpack)
{
  struct damage
  {
    const char *name;
    void (*apply) (compressed_chunk_t &);
  };
  const damage damages[] = {
    { "truncated", [] (compressed_chunk_t &c) { c.packed_size -= 1; } },
    { "raw size larger than packed content",
      [] (compressed_chunk_t &c) { c.raw_size += 1; } },
    { "garbage",
      [] (compressed_chunk_t &c) {
        std::memset (c.data.get (), 0xA5, c.packed_size);
      } },
    { "no packed bytes", [] (compressed_chunk_t &c) { c.packed_size = 0; } },
  };
  // 20000 bytes span two full blocks plus a tail.
  const auto raw = sample_bytes (20000);
  for (std::int32_t type : { archiver_type_zlib, archiver_type_zstd })
    for (const damage &d : damages)
      {
        SCOPED_TRACE (testing::Message ()
                      << archiver_type_name (type) << ", " << d.name);
        auto a = make_archiver (type);
        compressed_chunk_t chunk = a->compress (raw.data (), raw.size ());
        d.apply (chunk);
        // out is sized from the damaged raw_size, so the larger raw size passes the size check and
        // fails only while unpacking.
        std::vector<unsigned char> out (chunk.raw_size);
        const orvn_error_t status = unpack (*a, chunk, out);
        EXPECT_FALSE (status.ok ());
        EXPECT_EQ (status.message, "Couldn't unpack data");
      }
}
