// How long a running job's loop waits before it looks again: it sleeps
// until the next step, also in the step's last millisecond.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "stand_in/simulation_session.h"

namespace
{

TEST (wait_for_step, sleeps_until_the_next_step_in_whole_milliseconds_rounded_up)
{
  using namespace std::chrono;
  using namespace std::chrono_literals;
  struct case_t
  {
    const char *what;
    steady_clock::duration left;
    milliseconds wait;
  };
  const std::vector<case_t> cases {
    {"a whole step", 10ms, 10ms},
    {"part of a millisecond more", 9ms + 200us, 10ms},
    {"the step's last millisecond", 300us, 1ms},
    {"a nanosecond", 1ns, 1ms},
    {"the step due", 0ns, 0ms},
    {"the step late", -5ms, 0ms},
    {"a step longer than the longest wait", 10s, 100ms},
  };
  const steady_clock::time_point now = steady_clock::time_point (hours (1));
  for (const case_t &one : cases)
    EXPECT_EQ (wait_for_step (now + one.left, now, 100ms), one.wait) << one.what;
}

}
