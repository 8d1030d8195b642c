#pragma once

// The record of the library's own build: when it was built, its version
// texts and the date and time of the program revision. Filled once when the
// library loads and read-only afterwards, so any thread may read it. Every
// text is NUL-terminated and static.
struct build_info
{
  // "Mmm dd yyyy", the day padded with a blank, for example "Mar  6 2022".
  const char *date;
  // "hh:mm:ss".
  const char *time;
  // The version text, for example "v22.1-976-gab72bbd0dcd".
  const char *short_version;
  // The full version text; the same text as short_version here.
  const char *long_version;
  // The year of `date` alone.
  const char *year;
  const char *revision_date;
  const char *revision_time;
  // Non-zero: the abnormal-termination report shows the call stack.
  int report_call_stack;
};

const build_info &get_build_info ();

// long_version when long_form is set, else short_version.
const char *get_build_version (bool long_form);
