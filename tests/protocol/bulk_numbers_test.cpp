#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "protocol/wire/bulk_numbers.h"
#include "foundation/packed_buffer.h"
#include "protocol/wire/typed_values.h"

namespace
{

// Test vectors: values whose bytes all differ, so that a byte in the wrong
// place shows, with signs, extremes and (for doubles) a subnormal, an
// infinity and a NaN with a payload.
std::vector<int32_t> int32_vector ()
{
  return {0,          1,          -1,         0x01020304, -0x01020304, std::numeric_limits<int32_t>::max (),
          std::numeric_limits<int32_t>::min (), 0x7F00FF80, 12345678};
}

std::vector<double> double_vector ()
{
  double payload_nan;
  const uint64_t nan_bits = 0x7FF80000DEADBEEFull;
  std::memcpy (&payload_nan, &nan_bits, sizeof payload_nan);
  return {0.0,
          -0.0,
          1.5,
          -2.25,
          0x1.0203040506070p+3,
          std::numeric_limits<double>::denorm_min (),
          std::numeric_limits<double>::max (),
          -std::numeric_limits<double>::infinity (),
          payload_nan,
          6.02214076e23};
}

// The wire bytes as the element-wise codec writes them, one append each.
std::vector<unsigned char> elementwise_bytes (const std::vector<int32_t> &values)
{
  packed_buffer block;
  for (int32_t value : values)
    block.append_int32 (value);
  return std::vector<unsigned char> (block.storage, block.storage + block.size);
}

std::vector<unsigned char> elementwise_bytes (const std::vector<double> &values)
{
  packed_buffer block;
  for (double value : values)
    {
      int64_t raw;
      std::memcpy (&raw, &value, sizeof raw);
      block.append_int64 (raw);
    }
  return std::vector<unsigned char> (block.storage, block.storage + block.size);
}

// The same element with its bytes in the other order: what a host of the
// other byte order holds in memory for it.
template <typename T>
T reversed (T value)
{
  unsigned char bytes[sizeof (T)];
  std::memcpy (bytes, &value, sizeof (T));
  for (size_t i = 0; i < sizeof (T) / 2; ++i)
    std::swap (bytes[i], bytes[sizeof (T) - 1 - i]);
  T out;
  std::memcpy (&out, bytes, sizeof (T));
  return out;
}

template <typename T>
bool same_bits (const std::vector<T> &a, const std::vector<T> &b)
{
  return a.size () == b.size () && (a.empty () || std::memcmp (a.data (), b.data (), a.size () * sizeof (T)) == 0);
}

template <typename T>
void expect_both_byte_orders (const std::vector<T> &values)
{
  const std::vector<unsigned char> wire = elementwise_bytes (values);
  ASSERT_EQ (wire.size (), values.size () * sizeof (T));

  // This host's own order (little-endian where these tests run; on a
  // big-endian host the two paths trade places).
  constexpr std::endian here = std::endian::native;
  constexpr std::endian other = here == std::endian::little ? std::endian::big : std::endian::little;
  std::vector<unsigned char> written (wire.size ());
  bulk_numbers::to_wire<T, here> (values.data (), values.size (), written.data ());
  EXPECT_EQ (written, wire);
  std::vector<T> read (values.size ());
  bulk_numbers::from_wire<T, here> (wire.data (), wire.size () / sizeof (T), read.data ());
  EXPECT_TRUE (same_bits (read, values));

  // The other order: memory holds each element's bytes reversed, and the
  // wire bytes are the same.
  std::vector<T> foreign;
  for (T value : values)
    foreign.push_back (reversed (value));
  bulk_numbers::to_wire<T, other> (foreign.data (), foreign.size (), written.data ());
  EXPECT_EQ (written, wire);
  bulk_numbers::from_wire<T, other> (wire.data (), wire.size () / sizeof (T), read.data ());
  EXPECT_TRUE (same_bits (read, foreign));
}

} // namespace

TEST (bulk_numbers, match_the_elementwise_codec_in_both_byte_orders)
{
  {
    SCOPED_TRACE ("int32");
    expect_both_byte_orders (int32_vector ());
  }
  {
    SCOPED_TRACE ("double");
    expect_both_byte_orders (double_vector ());
  }
  // Nothing to move moves nothing.
  bulk_numbers::to_wire<double> (nullptr, 0, nullptr);
  bulk_numbers::from_wire<int32_t> (nullptr, 0, nullptr);
}

TEST (bulk_numbers, vector_codecs_write_and_read_what_the_elementwise_codec_does)
{
  // Lists at an odd cursor, after a byte, so that nothing relies on the
  // value block's alignment; of several lengths, the empty one included.
  for (size_t length : {size_t (0), size_t (1), size_t (9), size_t (1000)})
    {
      SCOPED_TRACE (length);
      std::vector<double> doubles;
      std::vector<int32_t> ints;
      const std::vector<double> double_pattern = double_vector ();
      const std::vector<int32_t> int_pattern = int32_vector ();
      for (size_t i = 0; i < length; ++i)
        {
          doubles.push_back (double_pattern[i % double_pattern.size ()] * double (i + 1));
          ints.push_back (int_pattern[i % int_pattern.size ()] ^ int32_t (i));
        }

      packed_buffer block;
      block.growth_mode = 1;
      block.append_byte (0x5A);
      ASSERT_TRUE (pack_value (block, doubles).ok ());
      ASSERT_TRUE (pack_value (block, ints).ok ());
      packed_buffer expected;
      expected.append_byte (0x5A);
      expected.append_int32 (int32_t (length));
      const std::vector<unsigned char> double_bytes = elementwise_bytes (doubles);
      expected.append_bytes (double_bytes.data (), double_bytes.size ());
      expected.append_int32 (int32_t (length));
      const std::vector<unsigned char> int_bytes = elementwise_bytes (ints);
      expected.append_bytes (int_bytes.data (), int_bytes.size ());
      ASSERT_EQ (block.size, expected.size);
      EXPECT_EQ (std::memcmp (block.storage, expected.storage, block.size), 0);

      block.position = 1;
      std::vector<double> doubles_read {7.0};
      std::vector<int32_t> ints_read {7};
      ASSERT_TRUE (unpack_value (block, doubles_read).ok ());
      ASSERT_TRUE (unpack_value (block, ints_read).ok ());
      EXPECT_TRUE (same_bits (doubles_read, doubles));
      EXPECT_EQ (ints_read, ints);
      EXPECT_EQ (block.position, block.size);
    }
}

TEST (bulk_numbers, a_count_beyond_the_bytes_left_is_refused_before_anything_is_read)
{
  packed_buffer block;
  block.append_int32 (3);
  block.append_int64 (1);
  block.append_int64 (2);
  block.position = 0;
  std::vector<double> values {9.0};
  EXPECT_EQ (unpack_value (block, values).code, 24);
  EXPECT_EQ (values, std::vector<double> {9.0});
  EXPECT_EQ (block.position, 0u);
}
