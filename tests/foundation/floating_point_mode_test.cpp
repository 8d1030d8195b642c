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
