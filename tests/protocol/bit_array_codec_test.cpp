/*
 * Checks how a bit array travels in a value block: a 32-bit bit count, a 32-bit word count, then
 * the words, bit i being bit i % 32 of word i / 32. Decoding replaces the target and skips words
 * beyond those the bit count needs. On a bad count it fails with RMT_ERROR_BUFFER_TOO_SMALL and
 * leaves the target untouched.
 */
#include <gtest/gtest.h>

#include <limits>

#include "protocol/wire/bit_array_codec.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/test_bytes.h"
#include "protocol/wire/xml_message.h"

using namespace test_bytes;

namespace
{

bit_array bits_set (uint64_t count, std::initializer_list<uint64_t> set)
{
  bit_array bits;
  bits.resize (count);
  for (uint64_t index : set)
    bits.set (index);
  return bits;
}

bytes_t words (std::initializer_list<int32_t> values)
{
  bytes_t bytes;
  for (int32_t value : values)
    bytes = concat (bytes, int32_bytes (value));
  return bytes;
}

}

TEST (bit_array_codec, encodings)
{
  struct encoding_case
  {
    const char *what;
    bit_array bits;
    bytes_t bytes;
  };
  // Bit 99 of 100 bits: four words are needed, and 99 is bit 3 of word 3, hence 1 << 3; bit 31
  // alone sets the sign bit, so that word is the int32 minimum.
  const encoding_case cases[] = {
    {"empty", bit_array (), words ({0, 0})},
    {"one bit", bits_set (1, {0}), words ({1, 1, 1})},
    {"a full word", bits_set (32, {31}), words ({32, 1, std::numeric_limits<int32_t>::min ()})},
    {"into a second word", bits_set (33, {0, 32}), words ({33, 2, 1, 1})},
    {"on the heap", bits_set (100, {99}), words ({100, 4, 0, 0, 0, 1 << 3})},
  };
  for (const encoding_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      xml_message_t message;
      ASSERT_TRUE (message.write_variable ("bits", c.bits).ok ());
      EXPECT_EQ (valid_bytes (message.value_block), c.bytes);

      message.value_block.position = 0;
      // Starting from a non-empty array shows that decoding replaces what was there, down to the
      // empty case.
      bit_array read = bits_set (3, {1});
      ASSERT_TRUE (unpack_value (message.value_block, read).ok ());
      EXPECT_TRUE (read == c.bits);
      EXPECT_EQ (message.value_block.position, c.bytes.size ());
    }
}

TEST (bit_array_codec, extra_words_are_passed_over)
{
  packed_buffer block = buffer_holding (words ({2, 3, 3, 7, 7, 99}));
  bit_array read;
  ASSERT_TRUE (unpack_value (block, read).ok ());
  EXPECT_TRUE (read == bits_set (2, {0, 1}));
  // Two bits need one word of the three stated; 20 bytes are the two counts and three words, and
  // the trailing 99 stays unread.
  EXPECT_EQ (block.position, 20u);
}

TEST (bit_array_codec, bad_counts_fail_and_leave_the_target)
{
  struct bad_case
  {
    const char *what;
    bytes_t bytes;
  };
  const bad_case cases[] = {
    {"nothing", {}},
    {"bit count only", words ({5})},
    {"fewer words than the bits need", words ({33, 1, 1})},
    {"negative word count", words ({1, -1, 1})},
    {"word count past the block", words ({1, 3, 1, 1})},
    {"huge word count", words ({1, std::numeric_limits<int32_t>::max (), 1})},
    {"huge bit count", words ({-1, 2, 1, 1})},
  };
  for (const bad_case &c : cases)
    {
      SCOPED_TRACE (c.what);
      packed_buffer block = buffer_holding (c.bytes);
      bit_array read = bits_set (3, {1});
      EXPECT_EQ (unpack_value (block, read).code, RMT_ERROR_BUFFER_TOO_SMALL);
      EXPECT_TRUE (read == bits_set (3, {1}));
    }
}
