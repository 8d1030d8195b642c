#pragma once

#include <initializer_list>

#include "foundation/error_record.h"
#include "foundation/report_message.h"
#include "foundation/reporter.h"

// The report tags of the run-layout messages and the one way those messages
// are reported. Free of shared state; the reporter is the caller's and is
// used from the calling thread only.

// The highest tag number of a run-layout message.
inline constexpr int max_run_report_tag = 150;

// Sets one bit of tags per number. A number outside 0 to max_run_report_tag
// fails with "invalid bitset position"; the numbers before it stay set.
orvn_error_t make_run_report_tags (std::initializer_list<int> numbers, report_tag_set &tags);

// Reports a "{}"-style message as an error of verbosity 1 with the given
// tags, when there is a reporter and it accepts the message. The tag numbers
// are fixed in the callers and lie within range.
template <typename... Args>
void report_run_error (simple_reporter *reporter, std::initializer_list<int> tag_numbers,
                       const char *format, const Args &...arguments)
{
  constexpr int error_level = 1;
  if (!reporter)
    return;
  report_tag_set tags;
  make_run_report_tags (tag_numbers, tags);
  const auto [type, verbosity] = split_message_level (error_level);
  if (reporter->accepts (type, verbosity, tags, format))
    reporter->report_format (0, error_level, tags, format, arguments...);
}
