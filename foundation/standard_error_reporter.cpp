/*
 * Makes the process-wide standard-error reporter as a function-local static with counting switched
 * off.
 */
#include "foundation/standard_error_reporter.h"

#include <cstdio>

namespace
{

struct uncounted_standard_error_reporter : stdio_simple_reporter
{
  uncounted_standard_error_reporter () : stdio_simple_reporter (stderr, false, true) { counting = false; }
};

}

reporter_t &global_standard_error_reporter ()
{
  static uncounted_standard_error_reporter reporter;
  return reporter;
}
