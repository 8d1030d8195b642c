#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <fmt/core.h>

#include "foundation/report_message.h"

// The reporter family. All log output of the library goes through it:
// message_reporter_interface decides whether it wants a message (accepts)
// and writes it (report); reporter_t formats printf-style messages, counts
// runs of one format and routes them to its owner; simple_reporter joins the
// two around one abstract write_message.
//
// Repeated messages: per verbosity class (below 3, and 3 and above) a run of
// messages of one format (compared by address) is cut off after a limit
// (100 for every simple_reporter). The message after the limit is replaced by
// "reached the maximum number of messages", later ones are dropped, and the
// next message of another format first reports how many were skipped.
//
// Reporters take no lock: one whose counting is on is used from one thread
// at a time. The global dummy_progress_reporter (progress_reporter.h) counts
// nothing and writes nothing, so any thread may report through it.

class progress_reporter_interface;
class reporter_t;

class message_reporter_interface
{
public:
  virtual void report (const report_message_t &message) = 0;
  // format is the printf-style format of the message, or null when the
  // text is already formatted.
  virtual bool accepts (int type, int verbosity, const report_tag_set &tags,
                        const char *format) = 0;
  virtual ~message_reporter_interface () = default;
};

// Counts one verbosity class's run of messages of one format.
struct simple_report_messages_counter
{
  std::uint64_t count = 0;
  // 1 once messages beyond the limit have been dropped without notice.
  std::int32_t skipping = 0;
  // The format of the current run, compared by address.
  const char *last_format = nullptr;
  // Messages of one format in a row that are shown; negative: no limit.
  std::int32_t limit = -1;

  // 1 when the message may be shown, 0 when it is dropped. Notices go
  // through `reporter` as warnings of the given verbosity.
  int new_message (reporter_t *reporter, log_verbosity_t verbosity, const char *format,
                   const char *text);

private:
  void report_skipped (reporter_t *reporter, log_verbosity_t verbosity);
};

struct reporter_state
{
  message_reporter_interface *owner = nullptr;
  bool owner_owned = false;
  progress_reporter_interface *progress = nullptr;
  bool progress_owned = false;
  // Put before every line of every message text.
  std::string prefix;
  simple_report_messages_counter counter_normal;
  simple_report_messages_counter counter_detailed;

  reporter_state () = default;
  reporter_state (const reporter_state &) = delete;
  reporter_state &operator= (const reporter_state &) = delete;
  // Destroys the progress sink, then the owner, when owned.
  ~reporter_state ();
};

// Formats, counts and routes messages to its owner.
class reporter_t
{
public:
  reporter_t (message_reporter_interface *owner, bool owner_owned,
              progress_reporter_interface *progress, bool progress_owned);
  reporter_t (const reporter_t &) = delete;
  reporter_t &operator= (const reporter_t &) = delete;
  ~reporter_t ();

  // Limits of the normal and the detailed counter; -2 stands for 100, any
  // other negative value turns counting off for that class.
  void set_message_limits (int normal, int detailed);
  // Takes over a new progress sink; an owned previous one is destroyed.
  void set_progress_reporter (progress_reporter_interface *progress, bool owned);
  progress_reporter_interface *progress_sink () const { return state->progress; }

  // Asks the owner, formats, counts, then posts. Nothing is formatted when
  // the owner refuses the message.
  void vreport (int type, int verbosity, const char *format, va_list arguments)
    __attribute__ ((format (printf, 4, 0)));
  // Delivers a formatted text with no tags.
  void post (int type, int verbosity, const std::string &text);
  // Asks the owner; when accepted, passes a copy with the prefix applied.
  void deliver (const report_message_t &message);

  void set_prefix (std::string prefix) { state->prefix = std::move (prefix); }
  const std::string &prefix () const { return state->prefix; }
  simple_report_messages_counter &counter (log_verbosity_t verbosity);

  // When false, messages are never counted.
  bool counting = true;

protected:
  std::unique_ptr<reporter_state> state;
};

// printf-style entry points: message, warning and error at verbosity 1, and
// a detailed message at verbosity 3.
void report_message (reporter_t *reporter, const char *format, ...)
  __attribute__ ((format (printf, 2, 3)));
void report_warning (reporter_t *reporter, const char *format, ...)
  __attribute__ ((format (printf, 2, 3)));
void report_error (reporter_t *reporter, const char *format, ...)
  __attribute__ ((format (printf, 2, 3)));
void report_verbose (reporter_t *reporter, const char *format, ...)
  __attribute__ ((format (printf, 2, 3)));

// A reporter that is its own owner: it accepts everything and writes each
// message with write_message. Both counters' limits are 100.
class simple_reporter : public message_reporter_interface, public reporter_t
{
public:
  simple_reporter ();

  void report (const report_message_t &message) override;
  bool accepts (int type, int verbosity, const report_tag_set &tags, const char *format) override;

  // Translates the text and emits it. The caller asks accepts first; the
  // context is not used.
  void report_text (int context, int level, const report_tag_set &tags, const char *text);
  // Translates the "{}"-style format, formats it with the arguments,
  // translates the result and emits it.
  template <typename... Args>
  void report_format (int context, int level, const report_tag_set &tags, const char *format,
                      const Args &...arguments)
  {
    report_vformat (context, level, tags, format, fmt::make_format_args (arguments...));
  }
  void report_vformat (int context, int level, const report_tag_set &tags, const char *format,
                       fmt::format_args arguments);
  // Builds the message of a level (split_message_level) and reports it,
  // without asking accepts and without counting.
  void emit (int level, const report_tag_set &tags, const std::string &text);

protected:
  virtual void write_message (const report_message_t &message) = 0;
};

// Writes each message's text to a C stream.
class stdio_simple_reporter : public simple_reporter
{
public:
  // close_stream: fclose the stream with the reporter; flush: fflush after
  // every message.
  stdio_simple_reporter (std::FILE *stream, bool close_stream, bool flush);
  ~stdio_simple_reporter () override;

protected:
  void write_message (const report_message_t &message) override;

private:
  std::FILE *stream;
  bool close_stream;
  bool flush;
};
