/*
 * Implements bit_array's storage: words live in inner until a set needs more than two words, then
 * in a malloc block grown by reserve_words and freed by the destructor. Copying goes through
 * assign_words. Move construction swaps all four members with a freshly initialized object,
 * leaving the source empty, and move assignment does the same through a temporary that frees the
 * target's old block. resize and set keep bits above count in the last word clear; test and set
 * ignore indices at or beyond count.
 */
#include "foundation/bit_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace
{

// A fresh heap block is at least this many bytes.
constexpr uint64_t minimum_block_bytes = 20;

}

bit_array::bit_array (const bit_array &other)
{
  *this = other;
}

bit_array::bit_array (bit_array &&other) noexcept
{
  swap (other);
}

bit_array &bit_array::operator= (const bit_array &other)
{
  if (this == &other)
    return *this;
  assign_words (other.words (), other.count);
  return *this;
}

bit_array &bit_array::operator= (bit_array &&other) noexcept
{
  if (this != &other)
    {
      bit_array taken (std::move (other));
      swap (taken);
    }
  return *this;
}

bit_array::~bit_array ()
{
  std::free (heap);
}

void bit_array::reserve_words (uint64_t word_count)
{
  uint64_t capacity = capacity_words ();
  if (word_count <= capacity)
    return;
  uint64_t needed_bytes = word_count * sizeof (uint32_t);
  // Grows to at least twice the capacity plus one word, never below 20 bytes: going from inner
  // capacity 2 to 3 words gives max (12, 20, 20) = 20 bytes, 5 words.
  uint64_t grown_bytes = 2 * capacity * sizeof (uint32_t) + 4;
  uint64_t bytes = std::max ({needed_bytes, grown_bytes, minimum_block_bytes});
  uint64_t new_capacity = bytes / sizeof (uint32_t);
  void *block = std::malloc (new_capacity * sizeof (uint32_t));
  if (!block)
    throw std::bad_alloc ();
  uint32_t *grown = static_cast<uint32_t *> (block);
  // Copies only the words in use for count, not the whole old capacity.
  std::memcpy (grown, words (), words_for (count) * sizeof (uint32_t));
  std::free (heap);
  heap = grown;
  heap_capacity = new_capacity;
}

void bit_array::resize_words (uint64_t old_bit_count, uint64_t word_count)
{
  uint64_t old_words = words_for (old_bit_count);
  reserve_words (word_count);
  uint32_t *data = storage ();
  if (word_count > old_words)
    std::memset (data + old_words, 0, (word_count - old_words) * sizeof (uint32_t));
  uint32_t used_in_last = static_cast<uint32_t> (old_bit_count % 32);
  // Clears the bits past the old count in the old last word so grown bits start clear: with 40 old
  // bits, word 1 keeps only its low 8 bits.
  if (used_in_last != 0)
    data[old_words - 1] &= (uint32_t (1) << used_in_last) - 1;
}

void bit_array::assign_words (const uint32_t *source, uint64_t bit_count)
{
  if (bit_count == 0)
    {
      count = 0;
      return;
    }
  uint64_t word_count = words_for (bit_count);
  if (word_count != words_for (count))
    {
      reserve_words (word_count);
      // count is cut to at most bit_count before the copy; memmove allows source to overlap this
      // object's storage.
      count = std::min (count, bit_count);
    }
  std::memmove (storage (), source, word_count * sizeof (uint32_t));
  count = bit_count;
}

void bit_array::swap (bit_array &other) noexcept
{
  std::swap (inner, other.inner);
  std::swap (heap, other.heap);
  std::swap (heap_capacity, other.heap_capacity);
  std::swap (count, other.count);
}

void bit_array::resize (uint64_t bit_count)
{
  if (bit_count > count)
    resize_words (count, words_for (bit_count));
  count = bit_count;
  // Shrinking also clears bits past the new count: going from 40 to 35 bits keeps the low 3 bits
  // of word 1.
  if (uint32_t used = static_cast<uint32_t> (count % 32))
    storage ()[words_for (count) - 1] &= (uint32_t (1) << used) - 1;
}

bool bit_array::test (uint64_t index) const
{
  if (index >= count)
    return false;
  return (words ()[index / 32] >> (index % 32)) & 1;
}

void bit_array::set (uint64_t index, bool value)
{
  if (index >= count)
    return;
  uint32_t mask = uint32_t (1) << (index % 32);
  if (value)
    storage ()[index / 32] |= mask;
  else
    storage ()[index / 32] &= ~mask;
}

bool operator== (const bit_array &a, const bit_array &b)
{
  if (a.count != b.count)
    return false;
  uint64_t full_words = a.count / 32;
  // Whole words compare bytewise; only the used bits of a partial last word are compared, so stale
  // high bits left by assign_words do not affect equality.
  if (std::memcmp (a.words (), b.words (), full_words * sizeof (uint32_t)) != 0)
    return false;
  uint32_t used = static_cast<uint32_t> (a.count % 32);
  if (used == 0)
    return true;
  uint32_t mask = (uint32_t (1) << used) - 1;
  return ((a.words ()[full_words] ^ b.words ()[full_words]) & mask) == 0;
}
