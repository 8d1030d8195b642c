#pragma once

#include <memory>
#include <string>

#include "foundation/reporter.h"

// The local dispatcher's reporter: writes each message as one line that
// starts with the local time, through an inner standard-stream reporter
// (a log file opened for appending, flushed after every message, or the
// standard error stream). Used by the dispatcher's thread only.
class dispatcher_reporter : public simple_reporter
{
public:
  // show_kind: put "dispatcher message: ", "... warning: " or
  // "...   error: " before each text. Writes to standard error until a log
  // file is opened.
  explicit dispatcher_reporter (bool show_kind);
  ~dispatcher_reporter () override;

  // Appends to the named file from now on (open_dispatcher_log_file: a
  // regular file, never waited for). With no name, or when the file cannot
  // be opened, writes to standard error; a file that cannot be opened is
  // reported ("Cannot open file %s\n", as an error) and gives -1, with the
  // reason in *reason when given.
  int open_log (const char *file_name, std::string *reason = nullptr);

protected:
  void write_message (const report_message_t &message) override;

private:
  std::unique_ptr<simple_reporter> inner;
  bool show_kind;
  char time_text[4096];
};

// Appends one line of the given kind (report_message_type_*) to the log a
// dispatcher of that log path writes: the file (opened and closed again),
// or the standard error stream for an empty path or a file that cannot be
// opened. For what is told about a dispatcher outside its own run.
void append_dispatcher_log_line (const std::string &path, int type, const std::string &text);
