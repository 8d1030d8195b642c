/*
 * Checks `packed_buffer`, a byte buffer with a cursor (`position`), a used `size` and an allocated
 * `capacity`. Writes go at the cursor: they cut `size` back to the write's end, or fill a gap past
 * it with zeros. Integers are little-endian, and strings carry a 32-bit length that counts their
 * terminator. Reads stop at `size`, and a failed read moves nothing. `growth_mode` picks between
 * growth that doubles and growth by a fixed margin. A counting-only buffer tracks sizes without
 * storing or allocating.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/packed_buffer.h"
#include "protocol/test_bytes.h"

using namespace test_bytes;

TEST (packed_buffer, default_buffer_is_all_zero)
{
  packed_buffer buffer;
  EXPECT_EQ (buffer.storage, nullptr);
  EXPECT_EQ (buffer.position, 0u);
  EXPECT_EQ (buffer.capacity, 0u);
  EXPECT_EQ (buffer.size, 0u);
  EXPECT_EQ (buffer.growth_mode, 0u);
}

// Mode 1 sizes the buffer to twice what is needed at each growth. Needing 4 gives 8, 12 gives 24
// and 28 gives 56, while a single byte gives 5.
TEST (packed_buffer, doubling_growth_capacities)
{
  packed_buffer ints;
  ints.growth_mode = 1;
  std::vector<uint64_t> capacities;
  for (int i = 0; i < 7; i++)
    {
      ints.append_int32 (i);
      capacities.push_back (ints.capacity);
    }
  EXPECT_EQ (capacities, (std::vector<uint64_t>{8, 8, 24, 24, 24, 24, 56}));

  packed_buffer one_byte;
  one_byte.growth_mode = 1;
  one_byte.append_byte (1);
  EXPECT_EQ (one_byte.capacity, 5u);

  packed_buffer eight_bytes;
  eight_bytes.growth_mode = 1;
  eight_bytes.append_int64 (1);
  EXPECT_EQ (eight_bytes.capacity, 16u);
}

TEST (packed_buffer, proportional_growth_capacities)
{
  // Modes 0, 2 and 7 behave alike. A first 4-byte append gets 1048580 bytes, which is 1048576 plus
  // the 4 needed.
  for (uint32_t mode : {0u, 2u, 7u})
    {
      SCOPED_TRACE (mode);
      packed_buffer buffer;
      buffer.growth_mode = mode;
      buffer.append_int32 (1);
      EXPECT_EQ (buffer.capacity, 1048580u);
    }

  packed_buffer big;
  big.append_int32 (1);
  // Writing 4 bytes at position 19999996 needs 20000000 bytes, and the buffer grows to 22000000, a
  // tenth more than needed.
  big.position = 20000000 - 4;
  big.append_int32 (2);
  EXPECT_EQ (big.capacity, 22000000u);
  EXPECT_EQ (big.size, 20000000u);
}

TEST (packed_buffer, integers_are_little_endian)
{
  packed_buffer buffer;
  buffer.append_byte (0xAB);
  buffer.append_int32 (-2);
  buffer.append_int32 (0x01020304);
  buffer.append_int64 (0x0102030405060708LL);
  // A double goes in through its 8-byte image, so a raw int64 append round-trips floating-point
  // values bit for bit.
  double half = 0.5;
  int64_t raw;
  std::memcpy (&raw, &half, 8);
  buffer.append_int64 (raw);
  EXPECT_EQ (valid_bytes (buffer),
             (bytes_t{0xAB, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01,
                      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                      0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));

  buffer.position = 0;
  uint8_t b;
  int32_t i1, i2;
  int64_t l1, l2;
  ASSERT_TRUE (buffer.read_byte (b));
  ASSERT_TRUE (buffer.read_int32 (i1));
  ASSERT_TRUE (buffer.read_int32 (i2));
  ASSERT_TRUE (buffer.read_int64 (l1));
  ASSERT_TRUE (buffer.read_int64 (l2));
  EXPECT_EQ (b, 0xAB);
  EXPECT_EQ (i1, -2);
  EXPECT_EQ (i2, 0x01020304);
  EXPECT_EQ (l1, 0x0102030405060708LL);
  EXPECT_EQ (l2, raw);
  EXPECT_EQ (buffer.position, buffer.size);
}

TEST (packed_buffer, append_string_encodings)
{
  struct string_case
  {
    const char *text;
    bytes_t bytes;
  };
  // A null string writes only a zero length. An empty string writes length 1 and a single
  // terminator, and "abc" writes length 4 then four bytes. The return value is the number of bytes
  // written.
  const string_case cases[] = {
    {nullptr, {0, 0, 0, 0}},
    {"", {1, 0, 0, 0, 0}},
    {"abc", {4, 0, 0, 0, 0x61, 0x62, 0x63, 0}},
  };
  for (const string_case &c : cases)
    {
      SCOPED_TRACE (c.text ? c.text : "(null)");
      packed_buffer buffer;
      EXPECT_EQ (buffer.append_string (c.text), c.bytes.size ());
      EXPECT_EQ (valid_bytes (buffer), c.bytes);
      EXPECT_EQ (buffer.position, c.bytes.size ());
    }
}

TEST (packed_buffer, read_string_outcomes)
{
  struct read_case
  {
    const char *what;
    bytes_t bytes;
    int result;
    std::string text;
    uint64_t moved;
  };
  const std::string kept = "kept";
  // Any length that is zero or runs past the end leaves the text unchanged and still returns 0,
  // skipping just the 4-byte length. Only a cut length field fails with -1, without moving. The
  // last counted byte is dropped even when it is not a NUL, while inner NULs stay.
  const read_case cases[] = {
    {"whole string", {4, 0, 0, 0, 0x61, 0x62, 0x63, 0}, 0, "abc", 8},
    {"zero length", {0, 0, 0, 0}, 0, kept, 4},
    {"length past the end", {9, 0, 0, 0, 0x61, 0x62}, 0, kept, 4},
    {"length field cut", {4, 0, 0}, -1, kept, 0},
    {"nothing left", {}, -1, kept, 0},
    {"inner NUL kept, last byte skipped", {4, 0, 0, 0, 0x61, 0, 0x62, 0x7A}, 0,
     std::string ("a\0b", 3), 8},
    {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 0x61}, 0, kept, 4},
  };
  for (const read_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      packed_buffer buffer = buffer_holding (c.bytes);
      std::string out = kept;
      EXPECT_EQ (buffer.read_string (out), c.result);
      EXPECT_EQ (out, c.text);
      EXPECT_EQ (buffer.position, c.moved);
    }
}

TEST (packed_buffer, reads_past_the_end_fail_without_moving)
{
  packed_buffer buffer = buffer_holding ({1, 2, 3, 4, 5, 6, 7});
  // A 7-byte buffer cannot hold an int64 from any start. The starts at 100 and 0xFFFFFFFF check
  // that bounds tests hold for cursors far past the end.
  for (uint64_t start : {0u, 4u, 7u, 100u, 0xFFFFFFFFu})
    {
      SCOPED_TRACE (start);
      buffer.position = start;
      int64_t wide = 42;
      EXPECT_FALSE (buffer.read_int64 (wide));
      EXPECT_EQ (wide, 42);
      EXPECT_EQ (buffer.position, start);
      if (start + 4 > buffer.size)
        {
          int32_t narrow = 42;
          EXPECT_FALSE (buffer.read_int32 (narrow));
          EXPECT_EQ (narrow, 42);
        }
      if (start >= buffer.size)
        {
          uint8_t byte = 42;
          std::string text = "kept";
          EXPECT_FALSE (buffer.read_byte (byte));
          EXPECT_EQ (buffer.read_string (text), -1);
          EXPECT_EQ (byte, 42);
          EXPECT_EQ (text, "kept");
        }
      EXPECT_EQ (buffer.position, start);
    }
}

// `reserve` adds capacity but not size, so an int32 read at position 4 fails although 64 bytes are
// allocated.
TEST (packed_buffer, reads_stop_at_size_not_capacity)
{
  packed_buffer buffer;
  buffer.reserve (64);
  buffer.append_int32 (5);
  buffer.position = 4;
  int32_t value = 0;
  EXPECT_FALSE (buffer.read_int32 (value));
  EXPECT_EQ (buffer.position, 4u);
}

TEST (packed_buffer, append_below_the_end_overwrites_and_cuts)
{
  packed_buffer buffer;
  buffer.append_int32 (1);
  buffer.append_int32 (2);
  buffer.append_int32 (3);
  buffer.position = 4;
  // A write inside the data ends the buffer at the write: size drops from 12 to 5.
  buffer.append_byte (9);
  EXPECT_EQ (buffer.size, 5u);
  EXPECT_EQ (valid_bytes (buffer), (bytes_t{1, 0, 0, 0, 9}));
}

TEST (packed_buffer, append_past_the_end_fills_the_gap_with_zeros)
{
  packed_buffer buffer;
  buffer.append_int32 (-1);
  buffer.position = 0;
  // The one-byte write at 0 cuts size to 1. The later write at 6 then zero-fills bytes 1 to 5,
  // even though those bytes had held the old int32.
  buffer.append_byte (7);
  buffer.position = 6;
  buffer.append_byte (8);
  EXPECT_EQ (valid_bytes (buffer), (bytes_t{7, 0, 0, 0, 0, 0, 8}));
}

TEST (packed_buffer, reserve_resize_release_and_clear)
{
  packed_buffer buffer;
  buffer.growth_mode = 1;
  buffer.append_int32 (0x11223344);
  unsigned char *before = buffer.storage;
  // A reserve below the current capacity neither moves nor shrinks the storage.
  buffer.reserve (4);
  EXPECT_EQ (buffer.storage, before);
  EXPECT_EQ (buffer.capacity, 8u);

  buffer.reserve (100);
  EXPECT_EQ (buffer.capacity, 100u);
  EXPECT_EQ (buffer.position, 4u);
  EXPECT_EQ (valid_bytes (buffer), (bytes_t{0x44, 0x33, 0x22, 0x11}));

  // `release` frees and zeroes everything except `growth_mode`.
  buffer.release ();
  EXPECT_EQ (buffer.storage, nullptr);
  EXPECT_EQ (buffer.capacity, 0u);
  EXPECT_EQ (buffer.size, 0u);
  EXPECT_EQ (buffer.position, 0u);
  EXPECT_EQ (buffer.growth_mode, 1u);

  // `resize` makes the whole range part of `size` while leaving the cursor at 0.
  buffer.resize (128);
  EXPECT_EQ (buffer.capacity, 128u);
  EXPECT_EQ (buffer.size, 128u);
  EXPECT_EQ (buffer.position, 0u);

  unsigned char *kept = buffer.storage;
  buffer.position = 10;
  // `clear` empties the buffer but keeps the allocation for reuse.
  buffer.clear ();
  EXPECT_EQ (buffer.storage, kept);
  EXPECT_EQ (buffer.capacity, 128u);
  EXPECT_EQ (buffer.size, 0u);
  EXPECT_EQ (buffer.position, 0u);
}

TEST (packed_buffer, raw_bytes_round_trip)
{
  packed_buffer buffer;
  // `sizeof text` is 10: the inner NUL and the final terminator are both stored.
  const char text[] = "raw\0bytes";
  buffer.append_bytes (text, sizeof text);
  // A null pointer with length 0 adds nothing and is accepted.
  buffer.append_bytes (nullptr, 0);
  EXPECT_EQ (buffer.size, sizeof text);

  buffer.position = 0;
  char out[sizeof text] = {};
  char too_many[sizeof text + 1];
  // A read one byte longer than the data fails without moving the cursor.
  EXPECT_FALSE (buffer.read_bytes (too_many, sizeof too_many));
  EXPECT_EQ (buffer.position, 0u);
  ASSERT_TRUE (buffer.read_bytes (out, sizeof out));
  EXPECT_EQ (std::memcmp (out, text, sizeof text), 0);
}

TEST (packed_buffer, move_takes_the_storage)
{
  packed_buffer source;
  source.growth_mode = 1;
  source.append_int32 (3);
  packed_buffer target (std::move (source));
  EXPECT_EQ (source.storage, nullptr);
  EXPECT_EQ (source.size, 0u);
  EXPECT_EQ (target.size, 4u);
  EXPECT_EQ (target.growth_mode, 1u);

  packed_buffer other;
  other.append_byte (1);
  // Move assignment drops the target's own byte, takes the source's data and leaves the source
  // empty.
  other = std::move (target);
  EXPECT_EQ (valid_bytes (other), (bytes_t{3, 0, 0, 0}));
}

// A counting buffer moves its cursor and size as the same appends would,
// and stores, allocates and reads nothing.
TEST (packed_buffer, a_counting_buffer_counts_every_append_and_holds_nothing)
{
  packed_buffer written;
  packed_buffer counted;
  // In counting mode each append advances `size` and `position` as a real write would. Nothing is
  // stored or allocated.
  counted.counts_only = true;
  const std::string text (100000, 't');
  for (packed_buffer *buffer : {&written, &counted})
    {
      buffer->append_byte (7);
      buffer->append_int32 (-3);
      buffer->append_int64 (1ll << 40);
      buffer->append_bytes (text.data (), text.size ());
      buffer->append_string (text.c_str ());
      buffer->append_string (nullptr);
      buffer->append_counted_text (text);
    }
  EXPECT_EQ (counted.size, written.size);
  EXPECT_EQ (counted.position, written.position);
  // `append_room` has no memory to hand out here, yet still counts the 16 bytes.
  EXPECT_EQ (counted.append_room (16), nullptr);
  EXPECT_EQ (counted.size, written.size + 16);
  EXPECT_EQ (counted.storage, nullptr);
  EXPECT_EQ (counted.capacity, 0u);
  counted.position = 0;
  // With nothing stored, `remaining` is 0 at any cursor and every read fails.
  EXPECT_EQ (counted.remaining (), 0u);
  int32_t value = 0;
  EXPECT_FALSE (counted.read_int32 (value));
}
