/*
 * Seeding and drawing both go straight to the state's standard 64-bit engine.
 */
#include "foundation/mt19937_64.h"

void mt19937_64_seed (mt19937_64_state &state, uint64_t seed)
{
  state.engine.seed (seed);
}

uint64_t mt19937_64_next (mt19937_64_state &state)
{
  return state.engine ();
}
