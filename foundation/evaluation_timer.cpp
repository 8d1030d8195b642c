/*
 * The monotonic start time is taken at construction. At destruction the timer warns through the
 * reporter when the elapsed time exceeds the limit; a null reporter means no warning.
 */
#include "foundation/evaluation_timer.h"

#include "foundation/clock_services.h"
#include "foundation/message_catalogue.h"
#include "foundation/reporter.h"

evaluation_timer::evaluation_timer (simple_reporter *reporter_, std::string name_,
                                    std::int64_t limit_us_)
  : reporter (reporter_), name (std::move (name_)), start_us (monotonic_microseconds ()),
    limit_us (limit_us_)
{
}

evaluation_timer::~evaluation_timer ()
{
  std::int64_t elapsed = monotonic_microseconds () - start_us;
  if (elapsed <= limit_us || !reporter)
    return;
  const char *format = translate_message ("Warning: %s took too much time to evaluate (%d.%6.6d secs)\n");
  // Prints seconds, then microseconds padded to six digits: 2500000 us prints as 2.500000.
  report_warning (reporter, format, name.c_str (), int (elapsed / 1000000), int (elapsed % 1000000));
}
