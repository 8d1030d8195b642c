// What a tick of the job start watch does with what it sees.
#include <gtest/gtest.h>

#include "core/job_start_watch.h"

namespace
{
TEST (job_start_watch, next_step_table)
{
  using step = job_start_watch_t::step_t;
  struct row
  {
    bool connected, started, ended, overdue;
    step expected;
  };
  const row table[] = {
    {true, false, false, false, step::wait},
    {true, true, false, false, step::check_compatibility},
    {true, false, true, false, step::ended_before_start}, // ended before it registered
    {true, true, true, false, step::ended_before_start},  // started and ended between two ticks
    {false, false, false, false, step::connection_lost},
    {false, true, false, false, step::connection_lost},
    {false, true, true, false, step::connection_lost},
    // Time is up: given up only while nothing else is known.
    {true, false, false, true, step::timed_out},
    {true, true, false, true, step::check_compatibility},
    {true, false, true, true, step::ended_before_start},
    {false, false, false, true, step::connection_lost},
  };
  for (const row &r : table)
    EXPECT_EQ (job_start_watch_t::next_step (r.connected, r.started, r.ended, r.overdue), r.expected)
      << r.connected << r.started << r.ended << r.overdue;
}
} // namespace
