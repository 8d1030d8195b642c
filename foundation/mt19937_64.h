#pragma once

#include <cstdint>
#include <random>

// The 64-bit Mersenne Twister MT19937-64 of the standard library under the
// names the password cipher uses. A state that was never seeded gives the
// sequence of seed 5489 (the engine's default seed). A value type; one state
// per thread.
struct mt19937_64_state
{
  std::mt19937_64 engine;
};

void mt19937_64_seed (mt19937_64_state &state, uint64_t seed);
uint64_t mt19937_64_next (mt19937_64_state &state);
