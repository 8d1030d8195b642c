#pragma once

#include <cstdint>

// A growable set of bits: bit n lives in word n / 32 at bit n % 32. Sets of
// up to 64 bits live inside the object; larger ones in a C-heap block that
// the object owns and frees. Bits past the bit count inside the last word
// are kept clear by every operation but assign_words, which copies the
// words as given; growing the set clears them.
// A value type; not thread-safe.
class bit_array
{
public:
  bit_array () = default;
  bit_array (const bit_array &other);
  bit_array (bit_array &&other) noexcept;
  bit_array &operator= (const bit_array &other);
  bit_array &operator= (bit_array &&other) noexcept;
  ~bit_array ();

  // Replaces the set by the first (bit_count + 31) / 32 of the words.
  void assign_words (const uint32_t *source, uint64_t bit_count);
  void swap (bit_array &other) noexcept;

  // Grows (new bits clear) or shrinks the set to bit_count bits.
  void resize (uint64_t bit_count);
  bool test (uint64_t index) const;
  void set (uint64_t index, bool value = true);

  uint64_t size () const { return count; }
  uint64_t word_count () const { return words_for (count); }
  const uint32_t *words () const { return heap ? heap : inner; }
  bool uses_inner_storage () const { return heap == nullptr; }

  friend bool operator== (const bit_array &a, const bit_array &b);

  static uint64_t words_for (uint64_t bit_count) { return (bit_count + 31) / 32; }

private:
  uint32_t *storage () { return heap ? heap : inner; }
  uint64_t capacity_words () const { return heap ? heap_capacity : 2; }
  // Makes room for word_count words, keeping the current ones.
  void reserve_words (uint64_t word_count);
  // Sets the word count, zeroing added words and the unused bits of the
  // old last word.
  void resize_words (uint64_t old_bit_count, uint64_t word_count);

  uint32_t inner[2] = {0, 0};
  uint32_t *heap = nullptr;
  uint64_t heap_capacity = 0;
  uint64_t count = 0;
};
