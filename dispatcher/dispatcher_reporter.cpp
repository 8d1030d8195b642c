/*
 * Writes dispatcher messages as time-stamped lines through an inner reporter. The inner reporter
 * starts as standard error, and open_log can swap it for a log file. write_message builds each
 * line and hands it to whichever inner reporter is current at that moment.
 * append_dispatcher_log_line makes a short-lived reporter that writes a single line to the file at
 * a path.
 */
#include "dispatcher/dispatcher_reporter.h"

#include <ctime>

#include "dispatcher/dispatcher_log_file.h"
#include "foundation/clock_services.h"
#include "foundation/message_catalogue.h"

namespace
{

// An unknown type gives an empty prefix, so the line carries only the time. The extra spaces in
// the error prefix give all three prefixes the same width.
const char *kind_word (int type)
{
  switch (type)
    {
    case report_message_type_message:
      return "dispatcher message: ";
    case report_message_type_warning:
      return "dispatcher warning: ";
    case report_message_type_error:
      return "dispatcher   error: ";
    default:
      return "";
    }
}

std::unique_ptr<simple_reporter> standard_error_writer ()
{
  return std::make_unique<stdio_simple_reporter> (stderr, false, true);
}

}

dispatcher_reporter::dispatcher_reporter (bool show_kind_)
  : inner (standard_error_writer ()), show_kind (show_kind_), time_text ()
{
}

dispatcher_reporter::~dispatcher_reporter () = default;

int dispatcher_reporter::open_log (const char *file_name, std::string *reason)
{
  // Every branch leaves inner set to a reporter, so write_message always has one to deliver to.
  if (!file_name || !*file_name)
    {
      inner = standard_error_writer ();
      return 0;
    }
  std::string why;
  std::FILE *file = open_dispatcher_log_file (file_name, why);
  if (!file)
    {
      // inner is put back on standard error before report_error, so the failure itself is written
      // there and not to an earlier log file.
      inner = standard_error_writer ();
      report_error (this, translate_message ("Cannot open file %s\n"), file_name);
      if (reason)
        *reason = why;
      return -1;
    }
  inner = std::make_unique<stdio_simple_reporter> (file, true, true);
  return 0;
}

void dispatcher_reporter::write_message (const report_message_t &message)
{
  std::time_t now = std::time (nullptr);
  std::tm local {};
  // strftime gives 0 when the text does not fit or would be empty; the buffer is then cleared, so
  // the line starts with just ": ".
  if (std::strftime (time_text, sizeof time_text, "%c", local_time_of (&now, &local)) == 0)
    time_text[0] = '\0';

  report_message_t line = message;
  line.text = time_text;
  line.text += ": ";
  if (show_kind)
    line.text += kind_word (message.type);
  line.text += message.text;
  inner->deliver (line);
}

void append_dispatcher_log_line (const std::string &path, int type, const std::string &text)
{
  dispatcher_reporter log (true);
  (void) log.open_log (path.c_str ()); // one that cannot be opened writes to standard error
  log.post (type, 1, text + "\n");
}
