#pragma once

#include <cstdint>

// The 64-bit Mersenne Twister MT19937-64 (312 words of state) with its
// standard initialisation; the same sequence as std::mt19937_64, kept here
// so that no template instance of the standard library is exported from
// the shared library. A value type; one state per thread.
struct mt19937_64_state
{
  uint64_t words[312];
  // 313 marks a state that was never seeded: it seeds itself with 5489 at
  // its first use.
  int index = 313;
};

void mt19937_64_seed (mt19937_64_state &state, uint64_t seed);
uint64_t mt19937_64_next (mt19937_64_state &state);
