/*
 * Tests the scalar, SSE4.1 and dispatched byte-shuffle kernels on one block of
 * byte_shuffle_block_size bytes. Shuffle splits the block into 8 planes of 1024 bytes, where plane
 * p holds byte p of each 8-byte element, and unshuffle puts them back. Each form is checked on a
 * counting block, and the SSE4.1 form is also matched against the scalar form on random blocks.
 * Tests skip the SSE4.1 form on processors that lack it.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "storage/byte_shuffle.h"

namespace
{
using block = std::array<unsigned char, byte_shuffle_block_size>;

// A fixed seed gives the same block every run, so the seed named in a failure reproduces it.
block random_block (unsigned seed)
{
  std::mt19937 engine (seed);
  block b;
  for (auto &byte : b)
    byte = static_cast<unsigned char> (engine ());
  return b;
}

struct kernels
{
  const char *name;
  void (*shuffle) (const unsigned char *, unsigned char *);
  void (*unshuffle) (const unsigned char *, unsigned char *);
};

const kernels every_form[] = {
  { "scalar", byte_shuffle_8_scalar, byte_unshuffle_8_scalar },
  { "sse41", byte_shuffle_8_sse41, byte_unshuffle_8_sse41 },
  { "dispatched", byte_shuffle_8, byte_unshuffle_8 },
};

// Only the sse41 form is skipped when the processor lacks SSE4.1.
bool runs_here (const kernels &form)
{
  return std::string (form.name) != "sse41" || byte_shuffle_sse41_supported ();
}
}

TEST (byte_shuffle, counting_block_gives_planes_of_every_eighth_byte)
{
  block raw;
  for (std::size_t k = 0; k < raw.size (); ++k)
    raw[k] = static_cast<unsigned char> (k % 256);
  for (const kernels &form : every_form)
    {
      if (!runs_here (form))
        continue;
      SCOPED_TRACE (form.name);
      block shuffled{}, back{};
      form.shuffle (raw.data (), shuffled.data ());
      for (std::size_t plane = 0; plane < 8; ++plane)
        for (std::size_t j = 0; j < 1024; ++j)
          ASSERT_EQ (shuffled[plane * 1024 + j], (j * 8 + plane) % 256)
            << "plane " << plane << " element " << j;
      form.unshuffle (shuffled.data (), back.data ());
      EXPECT_EQ (back, raw);
    }
}

TEST (byte_shuffle, vector_form_matches_plain_form_both_ways)
{
  if (!byte_shuffle_sse41_supported ())
    GTEST_SKIP () << "processor without SSE4.1";
  for (unsigned seed = 1; seed <= 8; ++seed)
    {
      const block raw = random_block (seed);
      block plain{}, vector{};
      byte_shuffle_8_scalar (raw.data (), plain.data ());
      byte_shuffle_8_sse41 (raw.data (), vector.data ());
      ASSERT_EQ (plain, vector) << "shuffle, seed " << seed;
      // Unshuffle takes the raw block as its input too, since both directions accept any bytes and
      // the two forms must agree on them.
      byte_unshuffle_8_scalar (raw.data (), plain.data ());
      byte_unshuffle_8_sse41 (raw.data (), vector.data ());
      ASSERT_EQ (plain, vector) << "unshuffle, seed " << seed;
    }
}
