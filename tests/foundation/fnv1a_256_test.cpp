/*
 * Checks the 256-bit FNV-1a helpers against fixed hex digests, including empty input and all 256
 * byte values. It also checks that feeding fnv1a_256_update in two pieces and then calling
 * fnv1a_256_final gives the same digest as the one-call fnv1a_256_hex.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/fnv1a_256.h"

TEST (fnv1a_256, known_digests)
{
  std::string all_bytes;
  // Every byte value 0 to 255 appears once, including those that are negative as char.
  for (int i = 0; i < 256; ++i)
    all_bytes += static_cast<char> (i);
  // The digest for the eight bytes "{\n  \"sim" is the same value the status file tests use as
  // simulator_digest.
  const std::pair<std::string, const char *> cases[] = {
    { "", "dd268dbcaac550362d98c384c4e576ccc8b1536847b6bbb31023b4c8caee0535" },
    { "a", "63323fb0f35303ec28dc751d0a33bdfa4de6a99b7266494f6183b2716811637c" },
    { "foobar",
      "b055ea2f306cadad4f0f81c02d3889dc32453dad5ae35b753ba1a91084af3428" },
    { "{\n  \"sim",
      "f6399a49878681798528ffb58e1280676847c11bde9a62c059143540d576656d" },
    { all_bytes,
      "765f969e7286144e28a98fd0dccc78816a6659a8bc148361134c16522be4c035" },
  };
  for (const auto &[input, digest] : cases)
    EXPECT_EQ (fnv1a_256_hex (input.data (), input.size ()), digest) << input;
}

TEST (fnv1a_256, updates_in_pieces_equal_one_update)
{
  const std::string text = "{\n  \"workflow\": {}\n}\n";
  fnv1a_256 state;
  // The split at 5 bytes falls inside a word, so state must carry across calls.
  fnv1a_256_update (state, text.data (), 5);
  fnv1a_256_update (state, text.data () + 5, text.size () - 5);
  auto digest = fnv1a_256_final (state);
  EXPECT_EQ (hex_text (digest.data (), digest.size ()),
             fnv1a_256_hex (text.data (), text.size ()));
}
