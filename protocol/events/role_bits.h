#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

// The role bits of an event: which kinds of actor serve it. Bit numbers 0 to
// 19; each event class fixes its set. A request handler accepts an event when
// the event's bits AND the handler's mask is not zero. A plain value.
using rmt_role_bits_t = std::uint32_t;

constexpr int rmt_role_bit_count = 20;

// The set of the given bit numbers. A bit number outside 0 to 19 throws
// std::out_of_range (in a constant expression: does not compile).
constexpr rmt_role_bits_t rmt_role_bits (std::initializer_list<int> bits)
{
  rmt_role_bits_t mask = 0;
  for (int bit : bits)
    {
      if (bit < 0 || bit >= rmt_role_bit_count)
        throw std::out_of_range ("role bit outside 0 to 19");
      mask |= rmt_role_bits_t (1) << bit;
    }
  return mask;
}

constexpr bool rmt_has_role_bit (rmt_role_bits_t bits, int bit)
{
  return bit >= 0 && bit < rmt_role_bit_count && (bits >> bit) & 1u;
}
