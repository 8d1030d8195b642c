/*
 * Reads and writes the SSE control and status word (MXCSR) through the _mm_getcsr and _mm_setcsr
 * intrinsics. The named bit constants are combined into the four trapping masks and the full set
 * of six, which set_fpu_exceptions sets or clears.
 */
#include "foundation/floating_point_mode.h"

#include <xmmintrin.h>

namespace
{

// MXCSR bits.
constexpr unsigned int exception_flags = 0x3F;
constexpr unsigned int invalid_mask = 1u << 7;
constexpr unsigned int denormal_mask = 1u << 8;
constexpr unsigned int zero_divide_mask = 1u << 9;
constexpr unsigned int overflow_mask = 1u << 10;
constexpr unsigned int underflow_mask = 1u << 11;
constexpr unsigned int inexact_mask = 1u << 12;
constexpr unsigned int denormals_are_zero = 1u << 6;
constexpr unsigned int flush_to_zero = 1u << 15;

constexpr unsigned int trapping_masks
  = invalid_mask | denormal_mask | zero_divide_mask | overflow_mask;
constexpr unsigned int all_masks = trapping_masks | underflow_mask | inexact_mask;

}

bool set_fpu_exceptions (bool unmask)
{
  unsigned int mode = _mm_getcsr ();
  // Trapping needs a clear mask bit, so all four bits clear means all four faults were unmasked.
  bool were_unmasked = (mode & trapping_masks) == 0;
  // Clears the six sticky flags, so none left by earlier arithmetic is carried into the new mode.
  mode &= ~exception_flags;
  mode |= all_masks;
  if (unmask)
    mode &= ~trapping_masks;
  mode |= flush_to_zero | denormals_are_zero;
  _mm_setcsr (mode);
  return were_unmasked;
}

unsigned int floating_point_mode () { return _mm_getcsr (); }

scoped_floating_point_mode_t::scoped_floating_point_mode_t (unsigned int mode) : own (_mm_getcsr ())
{
  // The other thread's controls, none of its pending exception flags.
  _mm_setcsr (mode & ~exception_flags);
}

// Restores the saved word whole, its flags included.
scoped_floating_point_mode_t::~scoped_floating_point_mode_t () { _mm_setcsr (own); }
