/*
 * Encodes a bit_array as its bit count, its word count and its 32-bit words. Decoding fills a
 * temporary word vector, which is assigned to the target only after every check has passed. The
 * list length reader takes only the bit count field.
 */
#include "protocol/wire/bit_array_codec.h"

#include <vector>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/wire/typed_values.h"

template <> const char *rmt_type_name<bit_array> ()
{
  return "bit_array";
}

template <> rmt_error_t pack_value<bit_array> (packed_buffer &block, const bit_array &value)
{
  // A size beyond 32 bits keeps its low 32 bits, and the word count is derived from that truncated
  // count.
  uint32_t bit_count = static_cast<uint32_t> (value.size ());
  uint64_t word_count = bit_array::words_for (bit_count);
  block.append_int32 (static_cast<int32_t> (bit_count));
  block.append_int32 (static_cast<int32_t> (word_count));
  const uint32_t *words = value.words ();
  for (uint64_t i = 0; i < word_count; i++)
    block.append_int32 (static_cast<int32_t> (words[i]));
  return rmt_error_t ();
}

template <> rmt_error_t unpack_value<bit_array> (packed_buffer &block, bit_array &value)
{
  int32_t bit_count_field = 0;
  if (!block.read_int32 (bit_count_field))
    return rmt_error_t (RMT_ERROR_BUFFER_TOO_SMALL);
  uint32_t bit_count = static_cast<uint32_t> (bit_count_field);
  int32_t word_count;
  // read_element_count checks the count against four bytes per word and the bytes left, so the
  // word reads below have data.
  rmt_error_t result = read_element_count (block, sizeof (uint32_t), word_count);
  if (!result.ok ())
    return result;
  // Extra words are accepted: B = 40 needs (40 + 31) / 32 = 2 words, so with W = 3 all three are
  // read and assign_words takes 40 bits.
  if (static_cast<uint64_t> (word_count) < bit_array::words_for (bit_count))
    return rmt_error_t (RMT_ERROR_BUFFER_TOO_SMALL);
  std::vector<uint32_t> words (static_cast<size_t> (word_count));
  for (uint32_t &word : words)
    {
      int32_t number;
      block.read_int32 (number);
      word = static_cast<uint32_t> (number);
    }
  value.assign_words (words.data (), bit_count);
  return rmt_error_t ();
}

template <> rmt_error_t unpack_list_length<bit_array> (packed_buffer &block, uint64_t &length)
{
  int32_t bit_count_field = 0;
  if (!block.read_int32 (bit_count_field))
    return rmt_error_t (RMT_ERROR_BUFFER_TOO_SMALL);
  // Reading the field as unsigned makes a negative value a count above 2^31.
  length = static_cast<uint32_t> (bit_count_field);
  return rmt_error_t ();
}
