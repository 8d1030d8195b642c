#pragma once

#include <cstdio>
#include <cstdlib>

#include "foundation/error_record.h"

// A benchmark measures only what works: a step that fails ends the run with
// its error, so no figure is ever taken over a failed exchange.
inline void must_succeed (const rmt_error_t &result, const char *what)
{
  if (result.ok ())
    return;
  std::fprintf (stderr, "%s failed: %s\n", what, result.description ());
  std::abort ();
}
