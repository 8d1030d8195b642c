/*
 * Checks that a new simulator_run_options record sets its two folder flags from the launch mode
 * and otherwise starts empty. It also checks that run report tags are built from bit positions and
 * that report_run_error delivers formatted errors. Tag building returns an orvn_error_t carrying
 * its message. Delivery is checked through a capturing_reporter, which can also decline every
 * message.
 */
#include <gtest/gtest.h>

#include "dispatcher/run_layout/run_report.h"
#include "dispatcher/run_layout/simulator_run_options.h"

#include "dispatcher/capturing_reporter.h"

namespace
{
struct launch_mode_case
{
  int launch_mode;
  bool per_run_results_folder;
  bool check_module_files;
};

// Only mode 1 sets check_module_files and only mode 2 sets per_run_results_folder. Modes 0, 5 and
// -1 set neither, but the mode is still stored as given.
const launch_mode_case launch_mode_cases[] = {
  { 0, false, false }, { 1, false, true }, { 2, true, false },
  { 5, false, false }, { -1, false, false },
};
}

TEST (simulator_run_options, launch_mode_sets_flags_and_record_starts_empty)
{
  for (const launch_mode_case &c : launch_mode_cases)
    {
      SCOPED_TRACE (c.launch_mode);
      simulator_run_options record (c.launch_mode);
      EXPECT_EQ (record.per_run_results_folder, c.per_run_results_folder);
      EXPECT_EQ (record.check_module_files, c.check_module_files);
      EXPECT_EQ (record.launch_mode, c.launch_mode);
      // A new record has input kind -2, which names the unset kind, no job path, no simulator
      // type, nine empty include names and no user map entries.
      EXPECT_EQ (record.input_kind (), -2);
      EXPECT_EQ (record.job_base_path (), "");
      EXPECT_FALSE (record.simulator_type.has_value ());
      EXPECT_EQ (record.include_names, std::vector<std::string> (9));
      EXPECT_TRUE (record.user_maps.entries ().empty ());
    }
}

TEST (run_report_tags, numbers_set_their_bits_and_out_of_range_numbers_fail)
{
  report_tag_set tags;
  ASSERT_TRUE (make_run_report_tags ({ 54, 127 }, tags).ok ());
  // Walks every bit of the set, so no position other than 54 and 127 may be set.
  for (int tag = 0; tag < report_tag_set::size; tag++)
    EXPECT_EQ (tags.test (tag), tag == 54 || tag == 127) << tag;

  // Positions 151 and -1 are rejected while 150 is accepted below, so valid positions run from 0
  // to 150.
  for (int bad : { 151, -1 })
    {
      report_tag_set rejected;
      const orvn_error_t status = make_run_report_tags ({ 0, bad }, rejected);
      EXPECT_FALSE (status.ok ()) << bad;
      EXPECT_EQ (status.message, "invalid bitset position");
    }
  report_tag_set highest;
  EXPECT_TRUE (make_run_report_tags ({ 150 }, highest).ok ());
  EXPECT_TRUE (highest.test (150));
}

TEST (run_report_tags, errors_reach_only_an_accepting_reporter)
{
  capturing_reporter reporter;
  // {} placeholders in the format are filled from the trailing arguments. The message goes out as
  // an error at verbosity 1, carrying the tags given.
  report_run_error (&reporter, { 54, 127 }, "bad '{}'\n", "x");
  ASSERT_EQ (reporter.messages.size (), 1u);
  EXPECT_EQ (reporter.messages[0].text, "bad 'x'\n");
  EXPECT_EQ (reporter.messages[0].type, report_message_type_error);
  EXPECT_EQ (reporter.messages[0].verbosity, 1);
  EXPECT_TRUE (reporter.messages[0].tags.test (54));
  EXPECT_TRUE (reporter.messages[0].tags.test (127));

  reporter.accept_nothing = true;
  report_run_error (&reporter, {}, "never\n");
  // Neither the declining reporter nor a null one records anything, so the count stays at the one
  // earlier message.
  report_run_error<> (nullptr, {}, "never\n");
  EXPECT_EQ (reporter.messages.size (), 1u);
}
