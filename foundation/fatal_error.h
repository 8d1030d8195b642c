#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// The fatal-error report: writes a report to standard error and, unless the
// caller asks to go on, ends the process with a non-zero status. Only the
// first fatal report ends the process; a thread that starts a second one
// while the first is being written waits for the end.
//
// The callbacks and exit handlers are set while the program starts, before
// any thread can fail; the report reads them without a lock (it may run in
// a signal handler).
//
// The report is async-signal-safe as far as this library goes: it takes no
// lock and no memory, formats nothing through the C library and writes with
// write(2). It is assembled in one process-wide array of 32 KiB owned by the
// report that holds the busy flag (a longer report is cut). The callbacks
// and exit handlers run in the same context, so they must keep to such calls
// themselves. Translations come from the message catalogue, which the fatal
// exception guard builds before any fault can be handled.

using fatal_exit_handler = void (*) ();
// Gets the title "Fatal error" and the whole report text.
using fatal_report_callback = void (*) (const char *title, const char *text);
// Gives a text shown in the report's header; null counts as empty.
using fatal_extra_text_callback = const char *(*) ();

struct fatal_error_state
{
  // 1 while a report is being written.
  std::atomic<int32_t> busy {0};
  std::vector<fatal_exit_handler> exit_handlers;
  fatal_report_callback report_callback = nullptr;
  fatal_extra_text_callback extra_text = nullptr;
};

// The process-wide state, made on first use (thread-safe).
fatal_error_state &get_fatal_error_state ();

void fatal_error_add_exit_handler (fatal_exit_handler handler);
void fatal_error_set_report_callback (fatal_report_callback callback);
void fatal_error_set_extra_text_callback (fatal_extra_text_callback callback);

// Writes the report: with details, a header with the build's version and
// revision; then text (may be null); with details, where to get help; with
// continue_running, "Program continue running!". Then "Error code: %d" with
// 256 for a fatal report with details and -1 otherwise. Without
// continue_running, runs the exit handlers in order and ends the process
// (never with status 0); with it, returns.
void fatal_error_report (const char *text, bool continue_running, bool details);

// The same, for a report made while handling the fatal signal signal_number
// on this thread: a fatal report ends the process by that signal's default
// action. 0 means no signal.
void fatal_error_report_for_signal (const char *text, bool continue_running,
                                    bool details, int signal_number);

// Restores the default action of the signal, unblocks it and raises it on
// the calling thread: for the fatal signals this ends the process.
void die_by_default_action (int signal_number);

// "Error code: %d" on standard error when code is not 0.
void print_error_code (int code);
