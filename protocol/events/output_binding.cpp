/*
 * Holds the non-template parts of output binding: the overflow error text, conversion of a library
 * string to the exported string, and delivery of a bit set into a bool array.
 */
#include "protocol/events/output_binding.h"

#include <fmt/format.h>

#include "foundation/bit_array.h"
#include "foundation/message_catalogue.h"
#include "foundation/orvn_string.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "orvapi/Orvapi_string.h"

rmt_error_t rmt_output_overflow_error (size_t received, size_t capacity)
{
  return rmt_error_t (RMT_ERROR_ARRAY_LENGHT_MISMATCH,
                      fmt::format (fmt::runtime (translate_message ("the answer holds {} values, the output array {}")),
                                       received, capacity));
}

void rmt_assign_output (Orvapi_string &target, const orvn_string &value)
{
  target = Orvapi_string (value.c_str ());
}

rmt_error_t rmt_apply_binding (const rmt_output_array<bool> &binding, const bit_array &bits)
{
  // Without data there is no delivery and no overflow report.
  if (!binding.data)
    return rmt_error_t ();
  // Example: 5 bits into capacity 3 set elements 0 to 2 and report 5 against 3; with 2 bits,
  // elements from 2 on stay unchanged.
  uint64_t count = bits.size () < binding.capacity ? bits.size () : binding.capacity;
  for (uint64_t i = 0; i < count; i++)
    binding.data[i] = bits.test (i);
  if (bits.size () > binding.capacity)
    return rmt_output_overflow_error (bits.size (), binding.capacity);
  return rmt_error_t ();
}
