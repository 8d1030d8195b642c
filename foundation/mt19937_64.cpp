#include "foundation/mt19937_64.h"

namespace
{

constexpr int word_count = 312;
constexpr int middle = 156;
constexpr uint64_t matrix_a = 0xB5026F5AA96619E9u;
constexpr uint64_t upper_mask = 0xFFFFFFFF80000000u;
constexpr uint64_t lower_mask = 0x7FFFFFFFu;

void
regenerate (mt19937_64_state &state)
{
  uint64_t *mt = state.words;
  for (int i = 0; i < word_count; ++i)
    {
      uint64_t x = (mt[i] & upper_mask) | (mt[(i + 1) % word_count] & lower_mask);
      uint64_t shifted = x >> 1;
      if (x & 1)
        shifted ^= matrix_a;
      mt[i] = mt[(i + middle) % word_count] ^ shifted;
    }
  state.index = 0;
}

} // namespace

void
mt19937_64_seed (mt19937_64_state &state, uint64_t seed)
{
  state.words[0] = seed;
  for (int i = 1; i < word_count; ++i)
    {
      uint64_t previous = state.words[i - 1];
      state.words[i] = 6364136223846793005u * (previous ^ (previous >> 62))
                       + static_cast<uint64_t> (i);
    }
  state.index = word_count;
}

uint64_t
mt19937_64_next (mt19937_64_state &state)
{
  if (state.index > word_count)
    mt19937_64_seed (state, 5489);
  if (state.index == word_count)
    regenerate (state);
  uint64_t x = state.words[state.index++];
  x ^= (x >> 29) & 0x5555555555555555u;
  x ^= (x << 17) & 0x71D67FFFEDA60000u;
  x ^= (x << 37) & 0xFFF7EEE000000000u;
  x ^= x >> 43;
  return x;
}
