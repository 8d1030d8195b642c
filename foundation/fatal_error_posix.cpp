#include "foundation/fatal_error.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/build_info.h"
#include "foundation/environment_switches.h"
#include "foundation/message_catalogue.h"
#include "foundation/string_utils.h"
#include "foundation/system_info.h"

namespace
{

const char support_web_address[] = ORVAPI_SUPPORT_WEB_ADDRESS;
const char support_email_address[] = ORVAPI_SUPPORT_EMAIL_ADDRESS;

// Exit code shown for a report that ends the process with details.
constexpr int fatal_exit_code = 256;
constexpr uint32_t waiting_step_ms = 10000;

// Set while the calling thread holds the report.
thread_local bool this_thread_reports = false;

// Writes all of text to standard error; async-signal-safe.
void write_to_stderr (const std::string &text)
{
  const char *data = text.data ();
  size_t left = text.size ();
  while (left > 0)
    {
      ssize_t written = write (STDERR_FILENO, data, left);
      if (written < 0)
        {
          if (errno == EINTR)
            continue;
          return;
        }
      data += written;
      left -= static_cast<size_t> (written);
    }
}

std::string details_header (const fatal_error_state &state)
{
  std::string header;
  const build_info &build = get_build_info ();
  if (build.report_call_stack != 0 || internal_switch_on (internal_switch_enable_call_stack))
    header += stack_trace_text ();
  const char *extra = state.extra_text ? state.extra_text () : nullptr;
  header += string_printf ("\n%s\n%s%s\n%s %s\n%s: %s %s\n",
                           translate_message ("Sorry, something went wrong."), "",
                           extra ? extra : "", translate_message ("Full version:"),
                           build.long_version, translate_message ("Program revision"),
                           build.revision_date, build.revision_time);
  return header;
}

std::string support_footer ()
{
  return string_printf (
    "%s (%s) %s\n%s (%s).\n", translate_message ("Please go to our support website"),
    support_web_address, translate_message ("to check and update your Orvane version."),
    translate_message ("If the problem persists in the latest version, please send the "
                       "bug report to Orvane support team"),
    support_email_address);
}

std::string report_text (const fatal_error_state &state, const char *text,
                         bool continue_running, bool details)
{
  std::string report;
  if (details)
    report += details_header (state);
  if (text)
    report += text;
  if (details)
    report += support_footer ();
  if (continue_running)
    report += translate_message ("Program continue running!\n");
  return report;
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
  std::string report = report_text (state, text, continue_running, details);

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

  write_to_stderr (report);
  if (state.report_callback)
    state.report_callback (translate_message ("Fatal error"), report.c_str ());
  write_to_stderr (string_printf (translate_message ("Error code: %d\n"), exit_code));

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
    write_to_stderr (string_printf (translate_message ("Error code: %d\n"), code));
}
