#pragma once

// The SSE floating-point mode of the calling thread (the unit that all
// double and float arithmetic uses here). Affects the calling thread only.

// With unmask set, makes invalid-operation, zero-divide, overflow and
// denormal-operand faults trap (SIGFPE) and keeps underflow and inexact
// masked; without it, masks all six. Clears pending exception flags first,
// so that an earlier result does not trap later. Always sets flush-to-zero
// and denormals-are-zero. Gives whether the four were all unmasked before.
bool set_fpu_exceptions (bool unmask);

// The whole mode of the calling thread (the SSE control and status word):
// what its arithmetic traps, whether it flushes denormals, how it rounds.
unsigned int floating_point_mode ();

// Runs the calling thread in another thread's mode (floating_point_mode
// there, its exception flags cleared) for the object's lifetime, then puts
// its own back as it was.
class scoped_floating_point_mode_t
{
public:
  explicit scoped_floating_point_mode_t (unsigned int mode);
  ~scoped_floating_point_mode_t ();
  scoped_floating_point_mode_t (const scoped_floating_point_mode_t &) = delete;
  scoped_floating_point_mode_t &operator= (const scoped_floating_point_mode_t &) = delete;

private:
  unsigned int own;
};
