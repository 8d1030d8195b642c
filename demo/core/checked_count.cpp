/*
 * Checks counts answered by a job and computes array sizes from them, returning an error record
 * instead of a value out of range.
 */
#include "core/checked_count.h"

#include <QString>

namespace
{
Orvapi_error_t demo_error (const QString &text)
{
  return Orvapi_error_t (demo_error_code, text.toUtf8 ().constData ());
}
} // namespace

Orvapi_error_t check_count (const char *what, int count, int limit)
{
  if (count < 0)
    return demo_error (QString ("the job answered %1 %2; a count cannot be negative").arg (count).arg (what));
  if (count > limit)
    return demo_error (QString ("the job answered %1 %2; at most %3 are accepted").arg (count).arg (what).arg (limit));
  return Orvapi_error_t ();
}

Orvapi_error_t checked_array_size (const char *what, std::initializer_list<std::int64_t> factors, std::size_t *size)
{
  // The division test comes before each multiply, so the 64-bit product never overflows. For
  // example {1000, 1000, 20}: 1000000 passes, then 1000000 exceeds 16777216 / 20 = 838860, so it
  // is refused.
  std::int64_t product = 1;
  for (const std::int64_t factor : factors)
    {
      if (factor < 0)
        return demo_error (QString ("cannot size the %1: a count is negative").arg (what));
      // A zero factor skips the test and makes the size 0.
      if (factor != 0 && product > max_array_elements / factor)
        return demo_error (QString ("cannot size the %1: more than %2 values").arg (what).arg (max_array_elements));
      product *= factor;
    }
  *size = static_cast<std::size_t> (product);
  return Orvapi_error_t ();
}
