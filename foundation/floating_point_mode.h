#pragma once

// The SSE floating-point mode of the calling thread (the unit that all
// double and float arithmetic uses here). Affects the calling thread only.

// With unmask set, makes invalid-operation, zero-divide, overflow and
// denormal-operand faults trap (SIGFPE) and keeps underflow and inexact
// masked; without it, masks all six. Clears pending exception flags first,
// so that an earlier result does not trap later. Always sets flush-to-zero
// and denormals-are-zero. Gives whether the four were all unmasked before.
bool set_fpu_exceptions (bool unmask);
