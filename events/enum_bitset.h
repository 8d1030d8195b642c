#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

// A set of the values 0 to N-1 of the enumeration E, one bit per value.
// Values outside the range are never members. A value type.
template <class E, size_t N>
class enum_bitset
{
public:
  using value_type = E;
  static constexpr size_t value_count = N;

  bool test (E value) const
  {
    size_t index = static_cast<size_t> (static_cast<int64_t> (value));
    return index < N && bits.test (index);
  }
  // Values outside the range are ignored.
  void set (E value, bool on = true)
  {
    size_t index = static_cast<size_t> (static_cast<int64_t> (value));
    if (index < N)
      bits.set (index, on);
  }
  void reset () { bits.reset (); }
  size_t count () const { return bits.count (); }

  friend bool operator== (const enum_bitset &a, const enum_bitset &b) = default;

private:
  std::bitset<N> bits;
};
