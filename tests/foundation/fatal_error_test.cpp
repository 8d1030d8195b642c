/*
 * Tests fatal-error reporting. While a thread holds a fatal_exception_guard or runs under
 * run_under_fatal_exception_filter, a hardware fault in it produces a written report, and the
 * process then dies by that fault's own signal. Faults on other threads and signals sent with
 * raise go to whatever handler was installed before. Death tests run each scenario in a fresh
 * child process and match its stderr and exit status. Further tests cover the report's header,
 * callbacks and exit handlers, the single-report rule, the error-code line and the fixed-size
 * buffer. A table test covers how signal facts map to a fault kind and its text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/build_info.h"
#include "foundation/fatal_error.h"
#include "foundation/fatal_exception_filter.h"
#include "foundation/floating_point_mode.h"

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// Each death test runs in a freshly started copy of the test program, so
// the filter is installed there by the test itself.
void use_fresh_processes ()
{
  GTEST_FLAG_SET (death_test_style, "threadsafe");
}

void no_core_dumps ()
{
  // Disables core files so the deliberate crashes leave none behind.
  rlimit none {0, 0};
  setrlimit (RLIMIT_CORE, &none);
}

volatile int *inaccessible_int ()
{
  // A fresh anonymous page with no access rights: any read or write of it raises SIGSEGV.
  void *page = mmap (nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return static_cast<volatile int *> (page);
}

void write_fault ()
{
  *inaccessible_int () = 1;
}

void read_fault ()
{
  int value = *inaccessible_int ();
  (void)value;
}

void integer_division_by_zero ()
{
  int dividend = 1, divisor = 0, quotient;
  // Dividing with idivl directly means the compiler cannot fold or drop the division by zero; cltd
  // sign-extends eax into edx first, as idivl needs.
  __asm__ volatile ("cltd\n\tidivl %2" : "=a"(quotient) : "a"(dividend), "r"(divisor) : "edx");
  (void)quotient;
}

void float_division_by_zero ()
{
  // Unmasks the FPU exceptions so that 1.0 / 0.0 traps with SIGFPE instead of giving infinity;
  // volatile keeps the division at run time.
  set_fpu_exceptions (true);
  volatile double zero = 0.0;
  volatile double quotient = 1.0 / zero;
  (void)quotient;
}

void breakpoint ()
{
  // int3 raises SIGTRAP.
  __asm__ volatile ("int3");
}

void guarded (void (*fault) ())
{
  // The guard is alive when the fault happens, so this thread's fault goes through the filter.
  no_core_dumps ();
  fatal_exception_guard guard;
  fault ();
}

void say (const char *text)
{
  // Uses write() on the descriptor because this also runs inside signal handlers, where stdio and
  // allocation cannot be used.
  ssize_t ignored = write (STDERR_FILENO, text, std::char_traits<char>::length (text));
  (void)ignored;
}

void marker_handler (int, siginfo_t *, void *)
{
  say ("previous handler ran\n");
  // Exit code 3 lets a test tell that this handler, not the filter, ended the process.
  _exit (3);
}

void install_marker_handler ()
{
  struct sigaction action {};
  action.sa_sigaction = marker_handler;
  action.sa_flags = SA_SIGINFO;
  sigaction (SIGSEGV, &action, nullptr);
}

}

struct fault_case
{
  const char *what;
  void (*fault) ();
  int signal_number;
  const char *report;
};

TEST (fatal_exception_filter, reports_faults_of_guarded_threads_and_dies_by_the_signal)
{
  use_fresh_processes ();
  const fault_case cases[] = {
    {"write", write_fault, SIGSEGV,
     "Fatal error: access violation!\nDetails: write error \\(0x[0-9a-f]+\\)\\.\n"},
    {"read", read_fault, SIGSEGV,
     "Fatal error: access violation!\nDetails: read error \\(0x[0-9a-f]+\\)\\.\n"},
    {"integer", integer_division_by_zero, SIGFPE, "Fatal error: integer divide by zero!\n"},
    {"float", float_division_by_zero, SIGFPE, "Fatal error: floating point divide by zero!\n"},
  };
  for (const fault_case &c : cases)
    {
      // The report must show the fault's own text and, later, the fatal error-code line.
      std::string pattern = std::string (c.report) + ".*Error code: 256\n";
      // After the report the child dies by the fault's own signal, not by a normal exit.
      EXPECT_EXIT (guarded (c.fault), ::testing::KilledBySignal (c.signal_number),
                   pattern)
        << c.what;
    }
}

TEST (fatal_exception_filter, report_layout_callbacks_and_exit_handlers)
{
  use_fresh_processes ();
  auto with_callbacks = [] {
    fatal_error_set_extra_text_callback ([] () -> const char * { return "EXTRA-TEXT"; });
    // Prints only whether the text contains the write-fault details, which shows that the callback
    // receives the full report.
    fatal_error_set_report_callback ([] (const char *title, const char *text) {
      say ("callback: ");
      say (title);
      // Runs in the signal handler: no allocation here either.
      say (std::strstr (text, "write error") ? " with report\n" : " without report\n");
    });
    fatal_error_add_exit_handler ([] { say ("first exit handler\n"); });
    fatal_error_add_exit_handler ([] { say ("second exit handler\n"); });
    guarded (write_fault);
  };
  const build_info &build = get_build_info ();
  // The extra text from the callback sits on its own line after the apology, followed by the
  // build's version and revision.
  std::string header = std::string ("\nSorry, something went wrong.\nEXTRA-TEXT\nFull version: ")
                       + build.long_version + "\nProgram revision: " + build.revision_date
                       + " " + build.revision_time + "\n";
  // The report callback runs before the error-code line, and the exit handlers run after it in the
  // order they were added.
  EXPECT_EXIT (with_callbacks (), ::testing::KilledBySignal (SIGSEGV),
               AllOf (HasSubstr (header),
                      HasSubstr ("Please go to our support website ("),
                      HasSubstr ("please send the bug report to Orvane support team ("),
                      ContainsRegex ("callback: Fatal error with report\nError code: 256\n"
                                     "first exit handler\nsecond exit handler\n")));

  // Without an extra-text callback the header has an empty line there.
  EXPECT_EXIT (guarded (read_fault), ::testing::KilledBySignal (SIGSEGV),
               AllOf (HasSubstr ("\nSorry, something went wrong.\n\nFull version: "),
                      Not (HasSubstr ("Program continue running!")),
                      Not (HasSubstr ("EXTRA-TEXT"))));
}

TEST (fatal_exception_filter, breakpoint_is_reported_and_the_thread_goes_on)
{
  use_fresh_processes ();
  auto break_then_go_on = [] {
    std::thread worker ([] {
      // A breakpoint is reported but not fatal here: execution resumes, so the callable's 5 comes
      // back.
      int32_t result = run_under_fatal_exception_filter ([] {
        breakpoint ();
        return 5;
      });
      say (result == 5 ? "after breakpoint\n" : "wrong result\n");
    });
    worker.join ();
    // _Exit skips atexit handlers and static destructors and gives the exit code the test expects.
    std::_Exit (7);
  };
  EXPECT_EXIT (break_then_go_on (), ::testing::ExitedWithCode (7),
               "Fatal error: user breakpoint!\n.*Program continue running!\n"
               "Error code: -1\nafter breakpoint\n");

  // With the debug-pause switch the breakpoint is fatal.
  auto break_with_pause = [] {
    // With this switch set the breakpoint counts as fatal: the child dies by SIGTRAP with code 256
    // and no note about continuing.
    setenv ("Orvane_INTERNALS_FATAL_DEBUG_PAUSE", "yes", 1);
    guarded (breakpoint);
    std::_Exit (7);
  };
  EXPECT_EXIT (break_with_pause (), ::testing::KilledBySignal (SIGTRAP),
               AllOf (HasSubstr ("Fatal error: user breakpoint!\n"),
                      HasSubstr ("Error code: 256\n"),
                      Not (HasSubstr ("Program continue running!"))));
}

TEST (fatal_exception_filter, other_threads_and_sent_signals_keep_the_previous_handler)
{
  use_fresh_processes ();
  auto unguarded_fault = [] {
    install_marker_handler ();
    // The guard covers only the thread that made it, and that thread ends before the fault, so the
    // main thread's fault reaches the marker handler.
    std::thread ([] { fatal_exception_guard guard; }).join ();
    write_fault ();
  };
  EXPECT_EXIT (unguarded_fault (), ::testing::ExitedWithCode (3),
               AllOf (HasSubstr ("previous handler ran"), Not (HasSubstr ("Fatal error"))));

  auto sent_signal = [] {
    install_marker_handler ();
    fatal_exception_guard guard;
    // raise sends SIGSEGV without a real fault, and even on a guarded thread the previous handler
    // gets it.
    raise (SIGSEGV);
  };
  EXPECT_EXIT (sent_signal (), ::testing::ExitedWithCode (3),
               AllOf (HasSubstr ("previous handler ran"), Not (HasSubstr ("Fatal error"))));

  // With no earlier handler the fault takes the default action.
  auto default_action = [] {
    no_core_dumps ();
    // Restoring the default action before the guard is made leaves no earlier handler to pass the
    // fault to.
    signal (SIGSEGV, SIG_DFL);
    std::thread ([] { fatal_exception_guard guard; }).join ();
    write_fault ();
  };
  EXPECT_EXIT (default_action (), ::testing::KilledBySignal (SIGSEGV),
               Not (HasSubstr ("Fatal error")));
}

TEST (fatal_error_report, only_the_first_report_is_written)
{
  use_fresh_processes ();
  auto two_reports = [] {
    fatal_error_set_report_callback ([] (const char *, const char *) {
      // A continuing report while the first is written returns at once.
      fatal_error_report ("NESTED REPORT\n", true, false);
      // A second fatal report waits for the first to end the process.
      std::mutex lock;
      std::condition_variable never;
      std::thread second ([] { fatal_error_report ("SECOND REPORT\n", false, true); });
      second.detach ();
      std::unique_lock<std::mutex> hold (lock);
      // The 100 ms wait gives the second thread time to call; its report never appears because the
      // first one ends the process.
      never.wait_for (hold, std::chrono::milliseconds (100));
    });
    fatal_error_report ("FIRST REPORT\n", false, true);
  };
  EXPECT_EXIT (two_reports (), ::testing::ExitedWithCode (1),
               AllOf (HasSubstr ("FIRST REPORT\n"), HasSubstr ("Error code: 256\n"),
                      Not (HasSubstr ("SECOND REPORT")), Not (HasSubstr ("NESTED REPORT"))));
}

TEST (fatal_error_report, a_fault_while_reporting_ends_the_process)
{
  use_fresh_processes ();
  auto fault_in_report = [] {
    // A report that waited for itself would hang: let the alarm end it.
    alarm (10);
    fatal_error_set_report_callback ([] (const char *, const char *) {
      // The second fault happens while the first report is being written: the child dies by
      // SIGFPE, and no second report text is written.
      integer_division_by_zero ();
    });
    guarded (write_fault);
  };
  EXPECT_EXIT (fault_in_report (), ::testing::KilledBySignal (SIGFPE),
               AllOf (HasSubstr ("Fatal error: access violation!"),
                      Not (HasSubstr ("integer divide by zero"))));
}

TEST (fatal_error_report, direct_reports_end_with_a_non_zero_status)
{
  use_fresh_processes ();
  EXPECT_EXIT (fatal_error_report ("plain\n", false, false), ::testing::ExitedWithCode (255),
               ContainsRegex ("^plain\nError code: -1\n$"));
  EXPECT_EXIT (fatal_error_report (nullptr, false, true), ::testing::ExitedWithCode (1),
               HasSubstr ("Error code: 256\n"));
}

TEST (fatal_error_report, continuing_report_returns_and_frees_the_report)
{
  for (int round = 0; round < 2; ++round)
    {
      ::testing::internal::CaptureStderr ();
      // Running twice shows that a continuing report can be written again after the first.
      fatal_error_report ("note\n", true, false);
      EXPECT_EQ (::testing::internal::GetCapturedStderr (),
                 "note\nProgram continue running!\nError code: -1\n");
    }
  ::testing::internal::CaptureStderr ();
  // Code 0 prints nothing; -4 prints its line.
  print_error_code (0);
  print_error_code (-4);
  EXPECT_EQ (::testing::internal::GetCapturedStderr (), "Error code: -4\n");
}

TEST (fatal_error_report, a_report_longer_than_its_buffer_is_cut)
{
  // The report is assembled in a fixed 32 KiB array (with its NUL): no
  // memory is taken while reporting.
  const std::string long_text (40000, 'x');
  ::testing::internal::CaptureStderr ();
  fatal_error_report (long_text.c_str (), true, false);
  EXPECT_EQ (::testing::internal::GetCapturedStderr (),
             std::string (32 * 1024 - 1, 'x') + "Error code: -1\n");
}

struct classify_case
{
  const char *what;
  fault_facts facts;
  fatal_exception_kind kind;
  const char *text;
};

TEST (classify_fault, table)
{
  // Cases that share a signal and code differ only in the later fields, and those fields choose
  // between kinds: FPE_FLTINV gives stack check or invalid operation, and FPE_FLTUND gives
  // denormal operand or underflow.
  const uint32_t masked = 0x1F80;
  const classify_case cases[] = {
    {"segv map", {SIGSEGV, SEGV_MAPERR, 14, 0, masked, 0, 0},
     fatal_exception_kind::access_violation, nullptr},
    {"segv general protection", {SIGSEGV, SI_KERNEL, 13, 0, masked, 0, 0},
     fatal_exception_kind::access_violation, nullptr},
    {"bounds", {SIGSEGV, SEGV_BNDERR, 5, 0, masked, 0, 0},
     fatal_exception_kind::array_bounds_exceeded, "Fatal error: array bounds exceeded!\n"},
    {"misaligned", {SIGBUS, BUS_ADRALN, 17, 0, masked, 0, 0},
     fatal_exception_kind::data_misaligned, "Fatal error: data misaligned!\n"},
    {"bus error", {SIGBUS, BUS_ADRERR, 14, 0, masked, 0, 0},
     fatal_exception_kind::access_violation, nullptr},
    {"int div", {SIGFPE, FPE_INTDIV, 0, 0, masked, 0, 0},
     fatal_exception_kind::integer_divide_by_zero, "Fatal error: integer divide by zero!\n"},
    {"int overflow", {SIGFPE, FPE_INTOVF, 4, 0, masked, 0, 0},
     fatal_exception_kind::integer_overflow, "Fatal error: integer overflow!\n"},
    {"float div", {SIGFPE, FPE_FLTDIV, 19, 0, 0x1D84, 0, 0},
     fatal_exception_kind::float_divide_by_zero, "Fatal error: floating point divide by zero!\n"},
    {"float overflow", {SIGFPE, FPE_FLTOVF, 19, 0, 0x1B88, 0, 0},
     fatal_exception_kind::float_overflow, "Fatal error: floating point overflow!\n"},
    {"inexact", {SIGFPE, FPE_FLTRES, 19, 0, 0x0FA0, 0, 0},
     fatal_exception_kind::float_inexact_result,
     "Fatal error: floating point inexact result exception!\n"},
    {"invalid", {SIGFPE, FPE_FLTINV, 19, 0, 0x1F01 & ~0x80u, 0, 0},
     fatal_exception_kind::float_invalid_operation,
     "Fatal error: invalid floating point operand!\n"},
    {"x87 stack", {SIGFPE, FPE_FLTINV, 16, 0, masked, 0x41, 0x37E},
     fatal_exception_kind::float_stack_check, "Fatal error: floating point stack exception!\n"},
    {"x87 invalid", {SIGFPE, FPE_FLTINV, 16, 0, masked, 0x01, 0x37E},
     fatal_exception_kind::float_invalid_operation,
     "Fatal error: invalid floating point operand!\n"},
    {"sse denormal", {SIGFPE, FPE_FLTUND, 19, 0, 0x1E82, 0, 0},
     fatal_exception_kind::float_denormal_operand,
     "Fatal error: floating point denormalized operand!\n"},
    {"sse underflow", {SIGFPE, FPE_FLTUND, 19, 0, 0x1780 | 0x10, 0, 0},
     fatal_exception_kind::float_underflow, "Fatal error: floating point underflow!\n"},
    {"x87 denormal", {SIGFPE, FPE_FLTUND, 16, 0, masked, 0x02, 0x37D},
     fatal_exception_kind::float_denormal_operand,
     "Fatal error: floating point denormalized operand!\n"},
    {"privileged", {SIGILL, ILL_PRVOPC, 13, 0, masked, 0, 0},
     fatal_exception_kind::privileged_instruction, "Fatal error: privileged instruction used!\n"},
    {"illegal opcode", {SIGILL, ILL_ILLOPN, 6, 0, masked, 0, 0},
     fatal_exception_kind::not_reported, ""},
    {"int3", {SIGTRAP, SI_KERNEL, 3, 0, masked, 0, 0},
     fatal_exception_kind::breakpoint, "Fatal error: user breakpoint!\n"},
    {"single step", {SIGTRAP, TRAP_TRACE, 1, 0, masked, 0, 0},
     fatal_exception_kind::single_step, ""},
    {"hardware watchpoint", {SIGTRAP, TRAP_HWBKPT, 1, 0, masked, 0, 0},
     fatal_exception_kind::single_step, ""},
  };
  for (const classify_case &c : cases)
    {
      // A null text skips the text check for access violation, whose text needs the write flag and
      // an address; not_reported and single_step kinds expect an empty text.
      EXPECT_EQ (classify_fault (c.facts), c.kind) << c.what;
      if (c.text)
        {
          EXPECT_EQ (fatal_exception_text (c.kind, false, nullptr), c.text) << c.what;
        }
    }
  // The write flag picks "write" or "read", and the address is printed in brackets; a null address
  // shows as "(nil)".
  EXPECT_EQ (fatal_exception_text (fatal_exception_kind::access_violation, true,
                                   reinterpret_cast<void *> (0x1234)),
             "Fatal error: access violation!\nDetails: write error (0x1234).\n");
  EXPECT_EQ (fatal_exception_text (fatal_exception_kind::access_violation, false, nullptr),
             "Fatal error: access violation!\nDetails: read error ((nil)).\n");
}
