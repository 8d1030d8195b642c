/*
 * Runs a thread_class subclass whose body records its own name, MXCSR word and priority, then
 * checks these against the setup that start performs. The name is cut, the flush and denormal bits
 * are always set, the fault masks follow fp_exceptions, and the priority is two steps below the
 * creator's. A second test covers the start-once and join-once rules and the -1 returned when they
 * are broken.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <xmmintrin.h>

#include <algorithm>
#include <string>

#include "foundation/platform/thread_priority.h"
#include "foundation/thread_class.h"

namespace
{

// Records what the new thread saw of its own setup.
class probe_thread : public thread_class
{
public:
  probe_thread (const char *name, bool fp_exceptions, int32_t result_)
    : thread_class (name, fp_exceptions), result (result_)
  {
  }

  std::string seen_name;
  unsigned int seen_mxcsr = 0;
  int seen_priority = 0;

protected:
  // The body runs on the new thread, so every value it reads belongs to that thread; its return
  // value is what join hands back as the exit code.
  int32_t run () override
  {
    char buffer[32] = {};
    pthread_getname_np (pthread_self (), buffer, sizeof buffer);
    seen_name = buffer;
    seen_mxcsr = _mm_getcsr ();
    seen_priority = current_thread_priority ();
    return result;
  }

private:
  int32_t result;
};

constexpr unsigned int flush_bits = 0x8040u;     // flush-to-zero, denormals-are-zero
constexpr unsigned int fault_masks = 0x0780u;    // invalid, denormal, zero-divide, overflow

} // namespace

TEST (thread_class, runs_the_body_named_lowered_and_in_its_floating_point_mode)
{
  struct case_t
  {
    bool fp_exceptions;
    unsigned int expected_masks;
  };
  // With fp_exceptions true the four fault masks are cleared, so those faults trap; with false all
  // four stay masked.
  for (case_t c : {case_t {true, 0u}, case_t {false, fault_masks}})
    {
      SCOPED_TRACE (c.fp_exceptions);
      probe_thread thread ("RMT Receiver with a long name", c.fp_exceptions, 42);
      int creator_priority = current_thread_priority ();
      ASSERT_EQ (thread.start (), 0);
      int32_t exit_code = -1;
      EXPECT_EQ (thread.join (&exit_code), 0);
      EXPECT_EQ (exit_code, 42);
      EXPECT_EQ (thread.seen_name, "RMT Receiver wi"); // the OS keeps 15 bytes
      EXPECT_EQ (thread.seen_mxcsr & flush_bits, flush_bits);
      EXPECT_EQ (thread.seen_mxcsr & fault_masks, c.expected_masks);
      // Two nice steps lower, within the OS's range (nice 19 at most).
      EXPECT_EQ (thread.seen_priority, std::max (creator_priority - 2, -19));
      EXPECT_EQ (thread.thread_name (), "RMT Receiver with a long name");
    }
}

TEST (thread_class, join_refuses_a_thread_never_started_or_already_joined)
{
  // join on a thread that was never started returns -1 instead of blocking, and a second start or
  // a second join fails the same way.
  probe_thread never ("never", false, 0);
  EXPECT_EQ (never.join (nullptr), -1);

  probe_thread once ("once", false, 7);
  ASSERT_EQ (once.start (), 0);
  EXPECT_EQ (once.start (), -1);
  EXPECT_EQ (once.join (nullptr), 0);
  int32_t exit_code = 0;
  EXPECT_EQ (once.join (&exit_code), -1);
  EXPECT_TRUE (once.is_joined ());
}
