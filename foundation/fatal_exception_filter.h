#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/signal_safe_text.h"

// The fatal-exception filter of the library's own threads. A hardware fault
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL) or breakpoint trap (SIGTRAP) on a thread
// that holds a fatal_exception_guard is reported through
// fatal_error_report, which ends the process by the signal's default
// action; a breakpoint is reported and the thread goes on after the
// breakpoint instruction. Faults on other threads, signals sent by a
// process, faults while a debugger is attached and kinds the filter does
// not report go to the handler that was installed before the filter (or
// the default action), so the host program's own handling is kept.

// What a fault is, in the terms of the report.
enum class fatal_exception_kind
{
  not_reported,
  access_violation,
  data_misaligned,
  array_bounds_exceeded,
  float_denormal_operand,
  float_divide_by_zero,
  float_inexact_result,
  float_invalid_operation,
  float_overflow,
  float_stack_check,
  float_underflow,
  integer_divide_by_zero,
  integer_overflow,
  privileged_instruction,
  breakpoint,
  single_step,
};

// The facts about a fault that its kind is read from.
struct fault_facts
{
  int signal_number = 0;
  int signal_code = 0;
  // Processor trap number: 14 page fault, 16 x87 error, 19 SSE error.
  int trap_number = -1;
  // The page-fault error code (bit 1: the access was a write).
  uint64_t error_code = 0;
  uint32_t mxcsr = 0;
  uint16_t x87_status = 0;
  uint16_t x87_control = 0;
};

fatal_exception_kind classify_fault (const fault_facts &facts);

// Room for the report text of a kind.
constexpr size_t fatal_exception_text_capacity = 4096;

// Appends the report text of a kind; for access_violation with the read or
// write detail and the faulting instruction's address. Nothing for the kinds
// that are not reported. Async-signal-safe.
void append_fatal_exception_text (signal_safe_text &out, fatal_exception_kind kind,
                                  bool write_access, const void *address);
// The same text as a string (allocates; not for the handler).
std::string fatal_exception_text (fatal_exception_kind kind, bool write_access,
                                  const void *address);

// Filter results.
constexpr int fatal_filter_continue_search = 0;
constexpr int fatal_filter_continue_execution = -1;

// Decides and reports a fault that a guarded thread received: gives
// fatal_filter_continue_execution after a breakpoint that lets the program
// go on, fatal_filter_continue_search when the fault is left to the
// previous handler, and does not return when the report ends the process.
int fatal_exception_filter (int signal_number, siginfo_t *info, void *context);

// While an object of this class lives, the constructing thread is guarded:
// it gets an alternate signal stack (so a stack overflow is reported too)
// and its faults go to the filter. The signal handlers are installed for
// the whole process by the first guard. Guards nest. Make and destroy a
// guard on the same thread.
class fatal_exception_guard
{
public:
  fatal_exception_guard ();
  ~fatal_exception_guard ();
  fatal_exception_guard (const fatal_exception_guard &) = delete;
  fatal_exception_guard &operator= (const fatal_exception_guard &) = delete;

private:
  void *stack_memory = nullptr;
  stack_t previous_stack {};
};

// Runs body on the calling thread under a fatal_exception_guard and gives
// its result. The thread wrapper runs every thread body through it.
int32_t run_under_fatal_exception_filter (const std::function<int32_t ()> &body);
