/*
 * Sends each log line of a connection to the borrowed reporter through one mutex-guarded call,
 * always at a fixed verbosity. message and error differ only in the report type they pass to post.
 */
#include "protocol/connection/rmt_connection_log.h"

#include "foundation/reporter.h"

namespace
{

// Messages and errors of the transfer threads count as normal (verbosity 1).
constexpr int connection_log_verbosity = 1;

} // namespace

rmt_connection_log_t::rmt_connection_log_t (reporter_t *reporter_) : reporter (reporter_)
{
}

void rmt_connection_log_t::post (int type, const char *format, va_list arguments)
{
  // The check comes before the lock, so a log without a reporter takes no lock.
  if (!reporter)
    return;
  std::lock_guard<std::mutex> hold (mutex);
  reporter->vreport (type, connection_log_verbosity, format, arguments);
}

void rmt_connection_log_t::message (const char *format, ...)
{
  va_list arguments;
  va_start (arguments, format);
  post (report_message_type_message, format, arguments);
  va_end (arguments);
}

void rmt_connection_log_t::error (const char *format, ...)
{
  va_list arguments;
  va_start (arguments, format);
  post (report_message_type_error, format, arguments);
  va_end (arguments);
}
