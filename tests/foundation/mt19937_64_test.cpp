#include <gtest/gtest.h>

#include <random>

#include "foundation/mt19937_64.h"

TEST (mt19937_64, matches_the_standard_engine)
{
  for (uint64_t seed : { uint64_t (0), uint64_t (1), uint64_t (5489),
                         uint64_t (0xFFFFFFFFFFFFFFFFu) })
    {
      mt19937_64_state state;
      mt19937_64_seed (state, seed);
      std::mt19937_64 reference (seed);
      // Past two regenerations of the state.
      for (int i = 0; i < 700; ++i)
        ASSERT_EQ (mt19937_64_next (state), reference ()) << seed << " " << i;
    }
}

TEST (mt19937_64, unseeded_state_uses_5489)
{
  mt19937_64_state state;
  for (int i = 0; i < 9999; ++i)
    mt19937_64_next (state);
  // The published 10000th output for the default seed.
  EXPECT_EQ (mt19937_64_next (state), 9981545732273789042u);
}
