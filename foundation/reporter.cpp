/*
 * The printf-style entry points feed vreport. It asks the owner, formats the text, lets the
 * counter for the verbosity class cut off long runs of one format, and posts the result. deliver
 * asks the owner again, applies the prefix and hands over a copy. simple_reporter builds messages
 * from levels and "{}" formats and skips accepts and the counters; stdio_simple_reporter prints
 * the text to a C stream.
 */
#include "foundation/reporter.h"

#include <cstring>
#include <fmt/format.h>

#include "foundation/message_catalogue.h"
#include "foundation/progress_reporter.h"
#include "foundation/string_utils.h"

namespace
{

constexpr int default_limit = 100;
// The limit value that stands for default_limit.
constexpr int default_limit_marker = -2;

const char *const reached_maximum_notice = "\nWarning: reached the maximum number of messages '{}'.\n";
const char *const skipped_notice = "Warning: skip {} messages.\n";

// A notice: the format translated, filled in, and the result translated.
template <typename Value>
std::string make_notice (const char *format, Value value)
{
  // fmt::runtime is needed because the translated format is only known at run time; the filled-in
  // text is then translated again as a whole.
  std::string text = fmt::format (fmt::runtime (translate_message (format)), value);
  return translate_message (text.c_str ());
}

void report_with (reporter_t *reporter, int type, int verbosity, const char *format,
                  va_list arguments) __attribute__ ((format (printf, 4, 0)));

void report_with (reporter_t *reporter, int type, int verbosity, const char *format,
                  va_list arguments)
{
  reporter->vreport (type, verbosity, format, arguments);
}

}

void simple_report_messages_counter::report_skipped (reporter_t *reporter,
                                                     log_verbosity_t verbosity)
{
  if (skipping)
    {
      std::uint64_t skipped = count;
      // The first `limit` messages of the run were shown, and the rest were dropped, including the
      // one replaced by the maximum notice: limit 100 and a run of 105 report 5.
      if (limit > 0 && std::uint64_t (limit) < count)
        skipped -= std::uint64_t (limit);
      if (skipped != 0)
        reporter->post (report_message_type_warning, verbosity,
                        make_notice (skipped_notice, skipped));
    }
  // The run ends here whether or not a notice was posted, so the next message starts counting from
  // zero.
  count = 0;
  skipping = 0;
  last_format = nullptr;
}

int simple_report_messages_counter::new_message (reporter_t *reporter, log_verbosity_t verbosity,
                                                 const char *format, const char *text)
{
  // A negative limit means no counting: every message is shown.
  if (limit < 0)
    return 1;
  // A null text or format, or the bare "%s" format, ends the current run and is always shown.
  if (!text || !format || std::strcmp (format, "%s") == 0)
    {
      report_skipped (reporter, verbosity);
      return 1;
    }
  // The limit notice's own format is shown without being counted, so it neither ends nor extends
  // the run.
  if (std::strcmp (format, translate_message (reached_maximum_notice)) == 0)
    return 1;
  // Runs are told apart by format address, so equal strings at different addresses start new runs.
  if (format != last_format)
    {
      report_skipped (reporter, verbosity);
      last_format = format;
    }

  int shown = 0;
  if (count < std::uint64_t (limit))
    shown = 1;
  else if (count == std::uint64_t (limit))
    {
      // Only the message right after the limit becomes the notice; later ones set skipping for
      // report_skipped.
      skipping = 0;
      reporter->post (report_message_type_warning, verbosity,
                      make_notice (reached_maximum_notice, limit));
    }
  else
    skipping = 1;
  count++;
  return shown;
}

reporter_state::~reporter_state ()
{
  prefix.clear ();
  if (progress_owned)
    delete progress;
  if (owner_owned)
    delete owner;
}

reporter_t::reporter_t (message_reporter_interface *owner, bool owner_owned,
                        progress_reporter_interface *progress, bool progress_owned)
  : state (std::make_unique<reporter_state> ())
{
  state->owner = owner;
  state->owner_owned = owner_owned;
  state->progress = progress;
  state->progress_owned = progress_owned;
}

reporter_t::~reporter_t () = default;

void reporter_t::set_message_limits (int normal, int detailed)
{
  state->counter_normal.limit = normal == default_limit_marker ? default_limit : normal;
  state->counter_detailed.limit = detailed == default_limit_marker ? default_limit : detailed;
}

void reporter_t::set_progress_reporter (progress_reporter_interface *progress, bool owned)
{
  if (state->progress_owned && state->progress != progress)
    delete state->progress;
  state->progress = progress;
  state->progress_owned = owned;
}

simple_report_messages_counter &reporter_t::counter (log_verbosity_t verbosity)
{
  return verbosity < first_detailed_verbosity ? state->counter_normal : state->counter_detailed;
}

void reporter_t::vreport (int type, int verbosity, const char *format, va_list arguments)
{
  // The owner is asked with the raw format and no tags, before any formatting work is done.
  if (!state->owner->accepts (type, verbosity, report_tag_set (), format))
    return;
  std::string text = string_vprintf (format, arguments);
  // With counting off, the counters are never consulted; a message the counter drops never reaches
  // the owner.
  if (counting && !counter (verbosity).new_message (this, verbosity, format, text.c_str ()))
    return;
  post (type, verbosity, text);
}

void reporter_t::post (int type, int verbosity, const std::string &text)
{
  report_message_t message;
  message.type = type;
  message.verbosity = verbosity;
  message.text = text;
  deliver (message);
}

void reporter_t::deliver (const report_message_t &message)
{
  // This second check passes a null format because the text is already formatted; counter notices
  // reach the owner only through here.
  if (!state->owner->accepts (message.type, message.verbosity, message.tags, nullptr))
    return;
  // The copy keeps the caller's message unchanged; prefix "> " turns "a\nb" into "> a\n> b".
  report_message_t copy = message;
  copy.text = prefix_lines (copy.text, state->prefix, true);
  state->owner->report (copy);
}

#define ORVN_DEFINE_REPORT_ENTRY(name, type, verbosity)      \
  void name (reporter_t *reporter, const char *format, ...) \
  {                                                         \
    va_list arguments;                                      \
    va_start (arguments, format);                           \
    report_with (reporter, type, verbosity, format, arguments); \
    va_end (arguments);                                     \
  }

ORVN_DEFINE_REPORT_ENTRY (report_message, report_message_type_message, 1)
ORVN_DEFINE_REPORT_ENTRY (report_warning, report_message_type_warning, 1)
ORVN_DEFINE_REPORT_ENTRY (report_error, report_message_type_error, 1)
ORVN_DEFINE_REPORT_ENTRY (report_verbose, report_message_type_message, 3)
#undef ORVN_DEFINE_REPORT_ENTRY

simple_reporter::simple_reporter ()
  : reporter_t (this, false, &global_progress_reporter_dummy_adapter (), false)
{
  // The owner is this object itself and is not owned, the progress sink is the unowned dummy
  // adapter, and both limits become 100.
  set_message_limits (default_limit_marker, default_limit_marker);
}

void simple_reporter::report (const report_message_t &message)
{
  write_message (message);
}

bool simple_reporter::accepts (int, int, const report_tag_set &, const char *)
{
  return true;
}

void simple_reporter::report_text (int, int level, const report_tag_set &tags, const char *text)
{
  emit (level, tags, make_string (translate_message (text)));
}

void simple_reporter::report_vformat (int, int level, const report_tag_set &tags,
                                      const char *format, fmt::format_args arguments)
{
  const char *translated = translate_message (format);
  // A null translation emits nothing.
  if (!translated)
    return;
  std::string text;
  try
    {
      // The runtime format can mismatch its arguments, which throws fmt::format_error here.
      text = fmt::vformat (translated, arguments);
    }
  catch (const fmt::format_error &)
    {
      // A format that does not fit its arguments is shown as it stands
      // rather than lost.
      text = translated;
    }
  emit (level, tags, translate_message (text.c_str ()));
}

void simple_reporter::emit (int level, const report_tag_set &tags, const std::string &text)
{
  // The level picks type and verbosity from split_message_level's table; level 7 gives message/2.
  auto [type, verbosity] = split_message_level (level);
  report_message_t message;
  message.type = type;
  message.verbosity = verbosity;
  message.tags = tags;
  // The prefix is applied here because report is called directly, skipping deliver, accepts and
  // the counters.
  message.text = prefix_lines (text, prefix (), true);
  report (message);
}

stdio_simple_reporter::stdio_simple_reporter (std::FILE *stream_, bool close_stream_, bool flush_)
  : stream (stream_), close_stream (close_stream_), flush (flush_)
{
}

stdio_simple_reporter::~stdio_simple_reporter ()
{
  if (close_stream && stream)
    std::fclose (stream);
}

void stdio_simple_reporter::write_message (const report_message_t &message)
{
  if (!stream)
    return;
  // The text goes through "%s" so that percent signs in it are printed as they stand.
  std::fprintf (stream, "%s", message.text.c_str ());
  if (flush)
    std::fflush (stream);
}
