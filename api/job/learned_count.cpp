/*
 * Keeps the first component count answered, by one compare-and-swap, and refuses a later different
 * answer.
 */
#include "api/job/learned_count.h"

#include <fmt/format.h>

#include "foundation/vocabulary/rmt_error_codes.h"

rmt_error_t learned_count_t::learn (const char *what, int32_t answered)
{
  int32_t expected = unknown;
  // When the exchange fails, expected holds the kept value, so a repeat of that same value is
  // accepted.
  if (kept.compare_exchange_strong (expected, answered, std::memory_order_acq_rel) || expected == answered)
    return rmt_error_t ();
  return rmt_error_t (RMT_ERROR_ARRAY_LENGHT_MISMATCH,
                      fmt::format ("{}: the job answered {}, {} before; a model's components do not change during a job",
                                   what, answered, expected));
}
