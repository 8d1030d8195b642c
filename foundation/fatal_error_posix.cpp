#include "foundation/fatal_error.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "foundation/build_info.h"
#include "foundation/environment_switches.h"
#include "foundation/message_catalogue.h"
#include "foundation/signal_safe_text.h"
#include "foundation/system_info.h"

namespace
{

const char support_web_address[] = ORVAPI_SUPPORT_WEB_ADDRESS;
const char support_email_address[] = ORVAPI_SUPPORT_EMAIL_ADDRESS;

// Exit code shown for a report that ends the process with details.
constexpr int fatal_exit_code = 256;
constexpr uint32_t waiting_step_ms = 10000;

// The report is assembled here, by the thread that holds the busy flag: no
// memory is taken while a fault is being reported. A longer report is cut.
char report_buffer[32 * 1024];

// Set while the calling thread holds the report. Initial-exec: reading it
// in a signal handler never allocates the thread's block.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool this_thread_reports = false;

void append_details_header (signal_safe_text &report, const fatal_error_state &state)
{
  const build_info &build = get_build_info ();
  if (build.report_call_stack != 0 || internal_switch_on (internal_switch_enable_call_stack))
    report.append (stack_trace_text ());
  const char *extra = state.extra_text ? state.extra_text () : nullptr;
  report.format ("\n%s\n%s%s\n%s %s\n%s: %s %s\n",
                 translate_message ("Sorry, something went wrong."), "", extra ? extra : "",
                 translate_message ("Full version:"), build.long_version,
                 translate_message ("Program revision"), build.revision_date,
                 build.revision_time);
}

void append_support_footer (signal_safe_text &report)
{
  report.format ("%s (%s) %s\n%s (%s).\n", translate_message ("Please go to our support website"),
                 support_web_address,
                 translate_message ("to check and update your Orvane version."),
                 translate_message ("If the problem persists in the latest version, please send "
                                    "the bug report to Orvane support team"),
                 support_email_address);
}

void assemble_report (signal_safe_text &report, const fatal_error_state &state,
                      const char *text, bool continue_running, bool details)
{
  if (details)
    append_details_header (report, state);
  if (text)
    report.append (text);
  if (details)
    append_support_footer (report);
  if (continue_running)
    report.append (translate_message ("Program continue running!\n"));
}

void write_error_code (int code)
{
  char line[64];
  signal_safe_text text (line, sizeof line);
  text.format (translate_message ("Error code: %d\n"), code);
  write_to_standard_error (text);
}

// Ends the process with a non-zero status: by the default action of the
// signal being handled, or by _exit.
[[noreturn]] void end_process (int exit_code, int signal_number)
{
  if (signal_number > 0)
    die_by_default_action (signal_number);
  int status = exit_code & 0xFF;
  _exit (status != 0 ? status : 1);
}

}

fatal_error_state &get_fatal_error_state ()
{
  static fatal_error_state state;
  return state;
}

void fatal_error_add_exit_handler (fatal_exit_handler handler)
{
  if (handler)
    get_fatal_error_state ().exit_handlers.push_back (handler);
}

void fatal_error_set_report_callback (fatal_report_callback callback)
{
  get_fatal_error_state ().report_callback = callback;
}

void fatal_error_set_extra_text_callback (fatal_extra_text_callback callback)
{
  get_fatal_error_state ().extra_text = callback;
}

void fatal_error_report_for_signal (const char *text, bool continue_running,
                                    bool details, int signal_number)
{
  fatal_error_state &state = get_fatal_error_state ();
  int exit_code = (!continue_running && details) ? fatal_exit_code : -1;

  int32_t expected = 0;
  if (!state.busy.compare_exchange_strong (expected, 1))
    {
      if (continue_running)
        return;
      // This thread failed again while writing its own report: nobody else
      // will end the process.
      if (this_thread_reports)
        end_process (exit_code, signal_number);
      // Another report is ending the process.
      for (;;)
        sleep_ms (waiting_step_ms);
    }
  this_thread_reports = true;

  signal_safe_text report (report_buffer, sizeof report_buffer);
  assemble_report (report, state, text, continue_running, details);
  write_to_standard_error (report);
  if (state.report_callback)
    state.report_callback (translate_message ("Fatal error"), report.c_str ());
  write_error_code (exit_code);

  if (continue_running)
    {
      this_thread_reports = false;
      state.busy.store (0);
      return;
    }
  for (fatal_exit_handler handler : state.exit_handlers)
    handler ();
  end_process (exit_code, signal_number);
}

void fatal_error_report (const char *text, bool continue_running, bool details)
{
  fatal_error_report_for_signal (text, continue_running, details, 0);
}

void die_by_default_action (int signal_number)
{
  struct sigaction default_action;
  std::memset (&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigaction (signal_number, &default_action, nullptr);
  sigset_t unblock;
  sigemptyset (&unblock);
  sigaddset (&unblock, signal_number);
  pthread_sigmask (SIG_UNBLOCK, &unblock, nullptr);
  raise (signal_number);
}

void print_error_code (int code)
{
  if (code != 0)
    write_error_code (code);
}
