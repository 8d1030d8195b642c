#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

#include "foundation/error_record.h"

class Orvapi_string;
class orvn_string;
class bit_array;

// Output bindings of events: where apply_answer puts an answer value in the
// caller's storage. Bindings are plain pointers; the caller owns the storage
// and keeps it alive until the answer has been applied or the request
// released. Null bindings are skipped.
//
// A single value (or, in the dispatcher group, a whole container) is bound by
// a plain pointer and assigned. An answer list that goes into a caller's
// array is bound by rmt_output_array, which carries the array's capacity: an
// answer never writes past it. The capacity also bounds what a received
// answer may decode of that list (rmt_event_class::read): a list announced
// longer is not decoded at all. A binding that was never set has no data
// and no limit.

template <class T>
struct rmt_output_array
{
  static constexpr size_t no_limit = static_cast<size_t> (-1);

  T *data = nullptr;
  size_t capacity = no_limit;

  constexpr rmt_output_array () = default;
  constexpr rmt_output_array (T *data_, size_t capacity_) : data (data_), capacity (capacity_) {}
};

// The result of an answer list that holds more elements than the caller's
// array: RMT_ERROR_ARRAY_LENGHT_MISMATCH with both counts in the text.
rmt_error_t rmt_output_overflow_error (size_t received, size_t capacity);

// One element into the caller's storage: enumeration values become ints,
// strings become exported strings, anything else is assigned.
template <class Target, class Value>
void rmt_assign_output (Target &target, const Value &value)
{
  if constexpr (std::is_enum_v<Value> && !std::is_same_v<Target, Value>)
    target = static_cast<Target> (value);
  else
    target = value;
}

void rmt_assign_output (Orvapi_string &target, const orvn_string &value);

template <class Target, class Value>
rmt_error_t rmt_apply_binding (Target *binding, const Value &value)
{
  if (binding)
    rmt_assign_output (*binding, value);
  return rmt_error_t ();
}

// The elements in order to the first elements of the caller's array; the
// rest of the array stays as it was. More elements than the array holds:
// the array is filled and the overflow is reported.
template <class Target, class Value>
rmt_error_t rmt_apply_binding (const rmt_output_array<Target> &binding, const std::vector<Value> &values)
{
  if (!binding.data)
    return rmt_error_t ();
  size_t count = values.size () < binding.capacity ? values.size () : binding.capacity;
  for (size_t i = 0; i < count; i++)
    rmt_assign_output (binding.data[i], values[i]);
  if (values.size () > binding.capacity)
    return rmt_output_overflow_error (values.size (), binding.capacity);
  return rmt_error_t ();
}

// One bool per bit, bit i to element i, as many as the set's bit count.
rmt_error_t rmt_apply_binding (const rmt_output_array<bool> &binding, const bit_array &bits);
