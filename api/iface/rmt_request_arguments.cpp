/*
 * Checks an element count before any request is built: resolve multiplies up to three factors in
 * 64 bits and refuses no factors, too many, a negative one or a product above the largest int;
 * rmt_resolve_input_count adds the null-array check for inputs.
 */
#include "api/iface/rmt_request_arguments.h"

#include <limits>
#include <string>

#include <fmt/format.h>

#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// Text for the error messages: {2, 5} gives "2 x 5".
std::string factors_text (const int32_t *factors, int count)
{
  std::string text;
  for (int i = 0; i < count; i++)
    text += (i ? " x " : "") + std::to_string (factors[i]);
  return text;
}

}

rmt_element_count_t::rmt_element_count_t (std::initializer_list<int32_t> list)
{
  for (int32_t factor : list)
    {
      // A fourth factor is not stored; the flag makes resolve refuse the count.
      if (factor_count == max_factors)
        {
          too_many_factors = true;
          break;
        }
      factors[factor_count++] = factor;
    }
}

rmt_error_t rmt_element_count_t::resolve (const char *what, int32_t &count) const
{
  // An empty brace list leaves factor_count at 0 and is refused here.
  if (too_many_factors || factor_count == 0)
    return make_error_with_text (RMT_ERROR_WRONG_PARAM,
                                 fmt::format ("the count of \"{}\" must have one to {} factors", what, max_factors));
  int64_t product = 1;
  for (int i = 0; i < factor_count; i++)
    if (factors[i] < 0)
      return make_error_with_text (RMT_ERROR_WRONG_PARAM, fmt::format ("the count of \"{}\" is negative ({})", what,
                                                                       factors_text (factors, factor_count)));
  // Signs are checked first, so this loop multiplies only non-negative factors. Example: {100000,
  // 100000} reaches 10000000000 at the second factor, above 2147483647, and fails.
  for (int i = 0; i < factor_count; i++)
    {
      // Each factor and each partial product stay below 2^31, so this
      // product stays below 2^62.
      product *= factors[i];
      if (product > std::numeric_limits<int32_t>::max ())
        return make_error_with_text (
          RMT_ERROR_WRONG_PARAM,
          fmt::format ("the count of \"{}\", {}, is larger than {}", what, factors_text (factors, factor_count),
                       std::numeric_limits<int32_t>::max ()));
    }
  count = static_cast<int32_t> (product);
  return rmt_error_t ();
}

rmt_error_t rmt_resolve_input_count (const char *what, const void *data, const rmt_element_count_t &count,
                                     int32_t &resolved)
{
  int32_t checked = 0;
  rmt_error_t result = count.resolve (what, checked);
  if (!result.ok ())
    return result;
  // A null array with count 0 passes, so an empty input needs no storage.
  if (!data && checked > 0)
    return make_error_with_text (RMT_ERROR_WRONG_PARAM,
                                 fmt::format ("\"{}\" is a null array with a count of {}", what, checked));
  resolved = checked;
  return rmt_error_t ();
}
