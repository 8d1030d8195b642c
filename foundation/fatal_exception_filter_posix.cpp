/*
 * Installs one process-wide handler for the five fault signals and turns a fault on a guarded
 * thread into a report. fatal_exception_guard installs the handlers once, keeping the earlier
 * actions in previous_actions, counts its nesting in the thread-local guard_depth and gives the
 * outermost guard an alternate stack. fatal_signal_handler sends faults from unguarded threads,
 * and signals sent by a process, straight to the saved action. Otherwise fatal_exception_filter
 * copies the processor state into fault_facts, classify_fault turns it into a kind, and that
 * kind's text goes to fatal_error_report_for_signal. Trap number, error code and floating-point
 * state are read only on x86-64; elsewhere they keep their defaults.
 */
#include "foundation/fatal_exception_filter.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/environment_switches.h"
#include "foundation/fatal_error.h"
#include "foundation/message_catalogue.h"
#include "foundation/signal_safe_text.h"
#include "foundation/system_info.h"

namespace
{

// Each of these gets the same handler, and its earlier action is stored under its signal number,
// so every value here must be below NSIG.
const int guarded_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};

// The handlers found when the filter was installed, by signal number.
struct sigaction previous_actions[NSIG];

// Initial-exec: the handler reads it on any thread, and reading it must
// never allocate that thread's block.
__attribute__ ((tls_model ("initial-exec"))) thread_local int guard_depth = 0;

// One stack of this size belongs to each outermost guard. It holds the handler's frames, including
// the filter's 4096-byte text buffer.
constexpr size_t alternate_stack_size = 64 * 1024;

// Processor trap numbers.
constexpr int trap_page_fault = 14;
constexpr int trap_x87_error = 16;

// Exception flag bits, the same in MXCSR and the x87 status word; the mask
// bits sit 7 places higher in MXCSR and at the same place in the x87
// control word.
constexpr uint32_t flag_denormal = 1u << 1;
constexpr uint32_t flag_underflow = 1u << 4;
// In the x87 status word this bit marks a stack fault. It is read only for trap 16, where an
// invalid-operation fault with the bit set is reported as a stack check.
constexpr uint32_t x87_stack_fault = 1u << 6;

struct kind_text
{
  fatal_exception_kind kind;
  const char *text;
};

// access_violation is missing because its text is formatted, and not_reported and single_step are
// missing, so nothing is appended for them. Each text goes to translate_message as it stands, so
// editing one changes what the catalogue is asked for.
const kind_text kind_texts[] = {
  {fatal_exception_kind::data_misaligned, "Fatal error: data misaligned!\n"},
  {fatal_exception_kind::array_bounds_exceeded, "Fatal error: array bounds exceeded!\n"},
  {fatal_exception_kind::float_denormal_operand,
   "Fatal error: floating point denormalized operand!\n"},
  {fatal_exception_kind::float_divide_by_zero, "Fatal error: floating point divide by zero!\n"},
  {fatal_exception_kind::float_inexact_result,
   "Fatal error: floating point inexact result exception!\n"},
  {fatal_exception_kind::float_invalid_operation, "Fatal error: invalid floating point operand!\n"},
  {fatal_exception_kind::float_overflow, "Fatal error: floating point overflow!\n"},
  {fatal_exception_kind::float_stack_check, "Fatal error: floating point stack exception!\n"},
  {fatal_exception_kind::float_underflow, "Fatal error: floating point underflow!\n"},
  {fatal_exception_kind::integer_divide_by_zero, "Fatal error: integer divide by zero!\n"},
  {fatal_exception_kind::integer_overflow, "Fatal error: integer overflow!\n"},
  {fatal_exception_kind::privileged_instruction, "Fatal error: privileged instruction used!\n"},
  {fatal_exception_kind::breakpoint, "Fatal error: user breakpoint!\n"},
};

// Whether the flag is raised and unmasked in the unit that trapped.
bool unmasked_flag (const fault_facts &facts, uint32_t flag)
{
  // Trap 16 came from the x87 unit, so its status and control words decide. Any other trap number,
  // including -1 when no context was read, uses MXCSR.
  if (facts.trap_number == trap_x87_error)
    return (facts.x87_status & flag) && !(facts.x87_control & flag);
  // For example, MXCSR with bit 4 set and bit 11 clear gives true for flag_underflow. With bit 11
  // also set the exception was masked and the result is false.
  return (facts.mxcsr & flag) && !(facts.mxcsr & (flag << 7));
}

// Maps the kernel's si_code for SIGFPE to a kind. An unknown code gives not_reported, so the fault
// goes to the earlier handler.
fatal_exception_kind classify_float_fault (const fault_facts &facts)
{
  switch (facts.signal_code)
    {
    case FPE_INTDIV:
      return fatal_exception_kind::integer_divide_by_zero;
    case FPE_INTOVF:
      return fatal_exception_kind::integer_overflow;
    case FPE_FLTDIV:
      return fatal_exception_kind::float_divide_by_zero;
    case FPE_FLTOVF:
      return fatal_exception_kind::float_overflow;
    case FPE_FLTRES:
      return fatal_exception_kind::float_inexact_result;
    case FPE_FLTSUB:
      return fatal_exception_kind::array_bounds_exceeded;
    case FPE_FLTINV:
      if (facts.trap_number == trap_x87_error && (facts.x87_status & x87_stack_fault))
        return fatal_exception_kind::float_stack_check;
      return fatal_exception_kind::float_invalid_operation;
    // Denormal is chosen only when its flag is raised and unmasked while underflow is not. With
    // both flags, or with no floating-point state (all zero), the kind is underflow.
    case FPE_FLTUND:
      // The kernel gives one code for underflow and denormal operands.
      if (unmasked_flag (facts, flag_denormal) && !unmasked_flag (facts, flag_underflow))
        return fatal_exception_kind::float_denormal_operand;
      return fatal_exception_kind::float_underflow;
    default:
      return fatal_exception_kind::not_reported;
    }
}

// Copies only what classification needs from siginfo and, on x86-64, from the saved machine
// context. With no context the fields keep their defaults: trap -1 and zeros.
fault_facts read_fault_facts (int signal_number, const siginfo_t *info, const void *context)
{
  fault_facts facts;
  facts.signal_number = signal_number;
  facts.signal_code = info->si_code;
#if defined(__x86_64__)
  if (context)
    {
      const ucontext_t *uc = static_cast<const ucontext_t *> (context);
      facts.trap_number = static_cast<int> (uc->uc_mcontext.gregs[REG_TRAPNO]);
      facts.error_code = static_cast<uint64_t> (uc->uc_mcontext.gregs[REG_ERR]);
      // fpregs can be null, and then the floating-point fields stay zero.
      if (uc->uc_mcontext.fpregs)
        {
          facts.mxcsr = uc->uc_mcontext.fpregs->mxcsr;
          facts.x87_status = uc->uc_mcontext.fpregs->swd;
          facts.x87_control = uc->uc_mcontext.fpregs->cwd;
        }
    }
#endif
  return facts;
}

// Gives the address shown in the report: the saved instruction pointer on x86-64, otherwise
// si_addr.
const void *faulting_instruction (const siginfo_t *info, const void *context)
{
#if defined(__x86_64__)
  if (context)
    return reinterpret_cast<const void *> (
      static_cast<const ucontext_t *> (context)->uc_mcontext.gregs[REG_RIP]);
#endif
  return info->si_addr;
}

bool is_write_access (const fault_facts &facts)
{
  // Bit 1 of the error code is trusted only for trap 14. For any other trap, or without context,
  // the access counts as a read.
  return facts.trap_number == trap_page_fault && (facts.error_code & 2) != 0;
}

// Runs the action saved when the filter was installed; calling a SA_SIGINFO or plain handler ends
// this path. SIG_DFL, a null SA_SIGINFO handler, or SIG_IGN for a real fault fall through to the
// default action.
void pass_to_previous_handler (int signal_number, siginfo_t *info, void *context)
{
  const struct sigaction &previous = previous_actions[signal_number];
  if (previous.sa_flags & SA_SIGINFO)
    {
      if (previous.sa_sigaction)
        {
          previous.sa_sigaction (signal_number, info, context);
          return;
        }
    }
  else if (previous.sa_handler == SIG_IGN)
    {
      // Only a signal sent by a process can be ignored; a fault cannot.
      if (info->si_code <= 0)
        return;
    }
  else if (previous.sa_handler != SIG_DFL)
    {
      previous.sa_handler (signal_number);
      return;
    }
  die_by_default_action (signal_number);
}

void fatal_signal_handler (int signal_number, siginfo_t *info, void *context)
{
  // The filter and the earlier handler may change errno, and the interrupted code must find it as
  // it was.
  int saved_errno = errno;
  // A signal that a process sent is no fault of this thread.
  bool sent_by_process = info && info->si_code <= 0;
  // The filter runs only for a fault on a guarded thread. A null info does not count as sent by a
  // process, so the filter reports it. When the filter returns continue-execution, the handler
  // returns and the thread resumes.
  if (guard_depth == 0 || sent_by_process
      || fatal_exception_filter (signal_number, info, context) == fatal_filter_continue_search)
    pass_to_previous_handler (signal_number, info, context);
  errno = saved_errno;
}

bool install_handlers ()
{
  // What the report needs is made now, outside any signal handler: the
  // report's state and the message catalogue.
  get_fatal_error_state ();
  // Both are made on first use, which is not async-signal-safe. Making them here leaves the
  // handler only reading them.
  message_catalog ();

  struct sigaction action;
  std::memset (&action, 0, sizeof action);
  action.sa_sigaction = fatal_signal_handler;
  // SA_ONSTACK runs the handler on the guard's alternate stack, so a stack overflow can still be
  // handled. Without SA_NODEFER the handled signal stays blocked inside the handler, and
  // die_by_default_action unblocks it before raising it.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset (&action.sa_mask);
  for (int signal_number : guarded_signals)
    sigaction (signal_number, &action, &previous_actions[signal_number]);
  // The value exists only to drive the one-time static initialisation in the constructor.
  return true;
}

}

// Every SIGSEGV and SIGBUS is reported. SIGILL is reported only for privileged codes.
fatal_exception_kind classify_fault (const fault_facts &facts)
{
  switch (facts.signal_number)
    {
    case SIGSEGV:
      if (facts.signal_code == SEGV_BNDERR)
        return fatal_exception_kind::array_bounds_exceeded;
      return fatal_exception_kind::access_violation;
    case SIGBUS:
      if (facts.signal_code == BUS_ADRALN)
        return fatal_exception_kind::data_misaligned;
      return fatal_exception_kind::access_violation;
    case SIGFPE:
      return classify_float_fault (facts);
    case SIGILL:
      if (facts.signal_code == ILL_PRVOPC || facts.signal_code == ILL_PRVREG)
        return fatal_exception_kind::privileged_instruction;
      return fatal_exception_kind::not_reported;
    case SIGTRAP:
      // Trace and hardware-breakpoint traps become single_step, which the filter leaves to the
      // earlier handler. Any other SIGTRAP code counts as a breakpoint.
      if (facts.signal_code == TRAP_TRACE || facts.signal_code == TRAP_HWBKPT)
        return fatal_exception_kind::single_step;
      return fatal_exception_kind::breakpoint;
    default:
      return fatal_exception_kind::not_reported;
    }
}

void append_fatal_exception_text (signal_safe_text &out, fatal_exception_kind kind,
                                  bool write_access, const void *address)
{
  if (kind == fatal_exception_kind::access_violation)
    {
      out.format (translate_message ("Fatal error: access violation!\nDetails: %s (%p).\n"),
                  translate_message (write_access ? "write error" : "read error"), address);
      return;
    }
  for (const kind_text &entry : kind_texts)
    if (entry.kind == kind)
      {
        out.append (translate_message (entry.text));
        return;
      }
}

// Builds the same text in a 4096-byte stack buffer and copies it out with its size.
std::string fatal_exception_text (fatal_exception_kind kind, bool write_access,
                                  const void *address)
{
  char buffer[fatal_exception_text_capacity];
  signal_safe_text text (buffer, sizeof buffer);
  append_fatal_exception_text (text, kind, write_access, address);
  return std::string (text.c_str (), text.size ());
}

int fatal_exception_filter (int signal_number, siginfo_t *info, void *context)
{
  // An attached debugger gets every fault first, before anything is classified or reported.
  if (debugger_present ())
    return fatal_filter_continue_search;
  // Without siginfo the kind cannot be read, so a fatal report with details is made instead.
  if (!info)
    {
      fatal_error_report_for_signal (
        translate_message ("Can't get information about exception!\n"), false, true,
        signal_number);
      return fatal_filter_continue_search;
    }
  fault_facts facts = read_fault_facts (signal_number, info, context);
  fatal_exception_kind kind = classify_fault (facts);
  switch (kind)
    {
    case fatal_exception_kind::not_reported:
    case fatal_exception_kind::single_step:
      // No watchpoints are registered here.
      return fatal_filter_continue_search;
    default:
      break;
    }
  // On the handler's (alternate) stack: no memory is taken.
  char buffer[fatal_exception_text_capacity];
  signal_safe_text text (buffer, sizeof buffer);
  // With the fatal-debug-pause switch off, the breakpoint report returns and the thread goes on.
  // With it on, go_on is false and the report ends the process by SIGTRAP's default action.
  if (kind == fatal_exception_kind::breakpoint)
    {
      // The instruction pointer already points past the breakpoint.
      bool go_on = !internal_switch_on (internal_switch_fatal_debug_pause);
      append_fatal_exception_text (text, kind, false, nullptr);
      fatal_error_report_for_signal (text.c_str (), go_on, true, signal_number);
      return fatal_filter_continue_execution;
    }
  // For kinds other than access_violation, the text ignores the write flag and the address.
  append_fatal_exception_text (text, kind, is_write_access (facts),
                               faulting_instruction (info, context));
  fatal_error_report_for_signal (text.c_str (), false, true, signal_number);
  return fatal_filter_continue_search;
}

// Installation comes before the depth count, so a guard whose stack setup fails still leaves the
// handlers installed and the thread counted as guarded.
fatal_exception_guard::fatal_exception_guard ()
{
  // Installed once for the whole process, under the guard of local statics.
  static const bool installed = install_handlers ();
  (void)installed;
  // Only the outermost guard on a thread sets up a stack; nested guards only raise the count.
  if (guard_depth++ > 0)
    return;
  void *memory = mmap (nullptr, alternate_stack_size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // When mmap or sigaltstack fails, the thread stays guarded but its faults are handled on its own
  // stack.
  if (memory == MAP_FAILED)
    return;
  stack_t stack {};
  stack.ss_sp = memory;
  stack.ss_size = alternate_stack_size;
  if (sigaltstack (&stack, &previous_stack) != 0)
    {
      munmap (memory, alternate_stack_size);
      return;
    }
  // stack_memory is set only on success, and the destructor restores and frees the stack only when
  // it is non-null.
  stack_memory = memory;
}

// guard_depth and the signal stack belong to the thread, hence the same-thread rule. The previous
// stack is restored before munmap, so the signal stack never points into freed memory.
fatal_exception_guard::~fatal_exception_guard ()
{
  --guard_depth;
  if (!stack_memory)
    return;
  sigaltstack (&previous_stack, nullptr);
  munmap (stack_memory, alternate_stack_size);
}

// The guard is destroyed whether body returns or throws, so the depth and the stack are restored
// either way.
int32_t run_under_fatal_exception_filter (const std::function<int32_t ()> &body)
{
  fatal_exception_guard guard;
  return body ();
}
