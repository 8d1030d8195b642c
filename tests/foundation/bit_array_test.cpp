/*
 * Tests bit_array, a bit set held in 32-bit words. Up to two words are stored inside the object
 * and anything larger goes to the heap. The tests cover the move between the two kinds of storage
 * on resize, copy and assignment, and loading from raw words. They also check that bits past the
 * count are cleared on growth and ignored by equality.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "foundation/bit_array.h"

namespace
{

// Sets bits 0, step, 2*step, ... below bits; e.g. (10, 3) sets 0, 3, 6 and 9.
bit_array pattern_of (uint64_t bits, uint64_t step)
{
  bit_array set;
  set.resize (bits);
  for (uint64_t i = 0; i < bits; i += step)
    set.set (i);
  return set;
}

}

TEST (bit_array, storage_moves_to_heap_past_two_words)
{
  bit_array set;
  EXPECT_EQ (set.size (), 0u);
  EXPECT_EQ (set.word_count (), 0u);
  // 64 bits fill the two inner words; 65 bits need three words and move to the heap, keeping bit
  // 63 and adding a clear bit 64.
  set.resize (64);
  EXPECT_TRUE (set.uses_inner_storage ());
  set.set (63);
  set.resize (65);
  EXPECT_FALSE (set.uses_inner_storage ());
  EXPECT_EQ (set.word_count (), 3u);
  EXPECT_TRUE (set.test (63));
  EXPECT_FALSE (set.test (64));

  bit_array small = pattern_of (10, 3);
  set = small;
  EXPECT_EQ (set.word_count (), 1u);
  EXPECT_EQ (set.size (), 10u);
  // 0x249 is 1 + 8 + 64 + 512, the bits 0, 3, 6 and 9.
  EXPECT_EQ (set.words ()[0], 0x249u); // bits 0, 3, 6, 9
  EXPECT_EQ (set, small);
}

TEST (bit_array, copies_are_independent_across_storage_kinds)
{
  // These sizes cover one word (1, 32), two words (33, 64) and the heap (65, 1000).
  for (uint64_t bits : {1u, 32u, 33u, 64u, 65u, 1000u})
    {
      bit_array original = pattern_of (bits, 7);
      bit_array copy (original);
      EXPECT_EQ (copy, original) << bits;
      copy.set (0, false);
      EXPECT_TRUE (original.test (0)) << bits;

      bit_array target = pattern_of (200, 2);
      target = original;
      EXPECT_EQ (target, original) << bits;

      bit_array &alias = target;
      // Assigning a set to itself through a reference must leave it as it was.
      target = alias;
      EXPECT_EQ (target, original) << bits;
    }
  bit_array empty;
  bit_array full = pattern_of (300, 1);
  full = empty;
  EXPECT_EQ (full.size (), 0u);
  EXPECT_EQ (full.word_count (), 0u);
}

TEST (bit_array, assign_words_takes_the_words_the_count_needs)
{
  const uint32_t words[] = {0xFFFFFFFFu, 0x1u, 0xDEADBEEFu, 0x5u};
  bit_array set;
  // 97 bits need four words; bit 32 is bit 0 of the second word (0x1), bit 96 is bit 0 of the
  // fourth (0x5), and bit 97 lies past the count.
  set.assign_words (words, 97);
  EXPECT_EQ (set.word_count (), 4u);
  EXPECT_TRUE (set.test (32));
  EXPECT_FALSE (set.test (33));
  EXPECT_TRUE (set.test (96));
  EXPECT_FALSE (set.test (97));

  set.assign_words (words, 33);
  EXPECT_EQ (set.word_count (), 2u);
  EXPECT_EQ (set.words ()[1], 0x1u);

  set.assign_words (words, 0);
  EXPECT_EQ (set.size (), 0u);
}

TEST (bit_array, growing_clears_bits_left_past_the_old_count)
{
  const uint32_t stray = 0xFFFFFFFFu;
  bit_array set;
  // The count of 4 leaves bits 4 to 31 set in storage; growing must clear them.
  set.assign_words (&stray, 4); // bits 4..31 arrive set in the word
  set.resize (40);
  for (uint64_t i = 0; i < 40; ++i)
    EXPECT_EQ (set.test (i), i < 4) << i;

  bit_array shrunk = pattern_of (100, 1);
  // Shrinking and then growing must not bring back the bits that were cut off.
  shrunk.resize (3);
  shrunk.resize (100);
  for (uint64_t i = 0; i < 100; ++i)
    EXPECT_EQ (shrunk.test (i), i < 3) << i;
}

TEST (bit_array, swap_and_move_exchange_both_storage_kinds)
{
  bit_array inner = pattern_of (20, 3);
  bit_array heap = pattern_of (500, 5);
  const bit_array inner_copy (inner);
  const bit_array heap_copy (heap);
  // The swap exchanges the kinds of storage as well as the bits.
  inner.swap (heap);
  EXPECT_EQ (inner, heap_copy);
  EXPECT_EQ (heap, inner_copy);
  EXPECT_TRUE (heap.uses_inner_storage ());
  EXPECT_FALSE (inner.uses_inner_storage ());

  bit_array moved (std::move (inner));
  EXPECT_EQ (moved, heap_copy);
  bit_array assigned;
  assigned = std::move (moved);
  EXPECT_EQ (assigned, heap_copy);
}

TEST (bit_array, equality_ignores_bits_past_the_count)
{
  const uint32_t a_word = 0xF0000001u;
  const uint32_t b_word = 0x00000001u;
  bit_array a, b;
  // Both sets have the same low 4 bits; a's high bits lie past the count, so the sets compare
  // equal. Once b's count differs, they do not.
  a.assign_words (&a_word, 4);
  b.assign_words (&b_word, 4);
  EXPECT_EQ (a, b);
  b.resize (5);
  EXPECT_FALSE (a == b);
}
