#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "foundation/error_record.h"

// The caller's arrays as the request builders take them: an input array is a
// pointer with its element count, an output array a pointer with its
// capacity. A count is given as one number or as the factors of a product
// ({n, m} for "well by well" arrays of n wells and m kinds, {n, m, p} and so
// on); the product is formed in 64 bits, so that a product too large for an
// int is refused instead of wrapping.
//
// Checked before anything is sent, each failure RMT_ERROR_WRONG_PARAM (46)
// with a text that names the variable:
//   - a negative factor;
//   - a product above the largest int;
//   - an input array that is null while its count is above 0.
// A null output array is allowed: that answer value is then not copied.
//
// Plain values that only point at the caller's storage, which the caller
// keeps alive: inputs until the builder returns (they are copied into the
// event), outputs until the answer has been applied or the request released.

// An element count: up to three factors.
class rmt_element_count_t
{
public:
  static constexpr int max_factors = 3;

  rmt_element_count_t (int32_t count) : factors {count}, factor_count (1) {}
  // One to three factors; more are refused by the check.
  rmt_element_count_t (std::initializer_list<int32_t> list);

  // The product into `count`, or 46 naming `what` (nothing written).
  rmt_error_t resolve (const char *what, int32_t &count) const;

private:
  int32_t factors[max_factors] = {0, 0, 0};
  int factor_count = 0;
  bool too_many_factors = false;
};

template <class T>
struct rmt_in
{
  const T *data = nullptr;
  rmt_element_count_t count = 0;

  rmt_in (const T *data_, rmt_element_count_t count_) : data (data_), count (count_) {}
};

template <class T>
struct rmt_out
{
  T *data = nullptr;
  rmt_element_count_t capacity = 0;

  rmt_out () = default;
  rmt_out (T *data_, rmt_element_count_t capacity_) : data (data_), capacity (capacity_) {}
};

// The count of an input array: 46 for a bad count or a null array with a
// count above 0.
rmt_error_t rmt_resolve_input_count (const char *what, const void *data, const rmt_element_count_t &count,
                                     int32_t &resolved);

// An exported enumeration output as the int32_t storage that the events bind
// (the exported enumerations have int as their underlying type).
template <class E>
int32_t *rmt_enum_output (E *output)
{
  static_assert (std::is_enum_v<E> && std::is_same_v<std::underlying_type_t<E>, int32_t>);
  return reinterpret_cast<int32_t *> (output);
}

template <class E>
rmt_out<int32_t> rmt_enum_output (E *output, rmt_element_count_t capacity)
{
  return rmt_out<int32_t> (rmt_enum_output (output), capacity);
}
