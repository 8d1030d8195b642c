/*
 * Builds the report tag sets of run-layout messages; report_run_error builds its tags through it
 * for every report.
 */
#include "dispatcher/run_layout/run_report.h"

orvn_error_t make_run_report_tags (std::initializer_list<int> numbers, report_tag_set &tags)
{
  for (int number : numbers)
    {
      if (number < 0 || number > max_run_report_tag)
        return orvn_error_t ("invalid bitset position");
      tags.set (number);
    }
  return {};
}
