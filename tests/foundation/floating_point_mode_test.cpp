#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <thread>

#include "foundation/floating_point_mode.h"

TEST (set_fpu_exceptions, unmasks_four_and_always_flushes_denormals)
{
  std::thread worker ([] {
    unsigned int start = _mm_getcsr ();
    EXPECT_FALSE (set_fpu_exceptions (true));
    unsigned int unmasked = _mm_getcsr ();
    EXPECT_EQ (unmasked & 0x1F80u, 0x1800u); // only underflow and inexact masked
    EXPECT_EQ (unmasked & 0x8040u, 0x8040u); // flush-to-zero, denormals-are-zero

    EXPECT_TRUE (set_fpu_exceptions (false));
    unsigned int masked = _mm_getcsr ();
    EXPECT_EQ (masked & 0x1F80u, 0x1F80u);
    EXPECT_EQ (masked & 0x8040u, 0x8040u);

    // Denormal inputs read as zero now.
    volatile double tiny = 1e-310;
    volatile double product = tiny * 1.0;
    EXPECT_EQ (product, 0.0);
    EXPECT_FALSE (set_fpu_exceptions (false));
    _mm_setcsr (start);
  });
  worker.join ();
}

// A thread runs in another thread's mode for a while (its pending
// exception flags left behind) and gets its own back as it was.
TEST (scoped_floating_point_mode, lends_another_threads_mode_and_puts_the_own_back)
{
  const unsigned int plain = floating_point_mode ();
  std::thread worker ([plain] {
    const unsigned int start = _mm_getcsr ();
    (void) set_fpu_exceptions (true);
    const unsigned int own = _mm_getcsr ();
    {
      const scoped_floating_point_mode_t lent (plain | 0x3Fu);
      EXPECT_EQ (_mm_getcsr (), plain & ~0x3Fu);
      // Subnormal numbers are themselves here.
      volatile double tiny = 1e-310;
      volatile double product = tiny * 1.0;
      EXPECT_NE (product, 0.0);
    }
    EXPECT_EQ (_mm_getcsr (), own);
    _mm_setcsr (start);
  });
  worker.join ();
}
