#pragma once

#include <cstdarg>
#include <mutex>

class reporter_t;

// The log of one connection: the reporter given to the connection, shared by
// its sender thread, its receiver thread and its answer handler. Reporters
// take no lock of their own, so every line goes out under this object's
// mutex. A null reporter swallows every line.
//
// The reporter is borrowed and must outlive the log. Thread-safe.
class rmt_connection_log_t
{
public:
  explicit rmt_connection_log_t (reporter_t *reporter);
  rmt_connection_log_t (const rmt_connection_log_t &) = delete;
  rmt_connection_log_t &operator= (const rmt_connection_log_t &) = delete;

  void message (const char *format, ...) __attribute__ ((format (printf, 2, 3)));
  void error (const char *format, ...) __attribute__ ((format (printf, 2, 3)));

  reporter_t *target () const { return reporter; }

private:
  std::mutex mutex;
  reporter_t *reporter;

  void post (int type, const char *format, va_list arguments) __attribute__ ((format (printf, 3, 0)));
};
