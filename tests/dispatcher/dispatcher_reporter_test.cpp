/*
 * Checks the dispatcher reporter against a log file in a fresh temporary folder. Each line starts
 * with a time stamp, followed by a kind word when the reporter is made with true. Opening the same
 * file again appends to it. A file that cannot be opened sends the reporter's output to standard
 * error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "dispatcher/dispatcher_reporter.h"

namespace
{

struct log_folder : ::testing::Test
{
  void SetUp () override
  {
    std::string pattern = ::testing::TempDir () + "dispatcher_log_XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-ended copy of the pattern.
    std::vector<char> buffer (pattern.begin (), pattern.end ());
    buffer.push_back ('\0');
    ASSERT_NE (mkdtemp (buffer.data ()), nullptr);
    folder = buffer.data ();
    log_file = folder + "/dispatcher.log";
  }

  void TearDown () override
  {
    // The log file goes first, because rmdir only removes an empty folder.
    unlink (log_file.c_str ());
    rmdir (folder.c_str ());
  }

  std::vector<std::string> log_lines () const
  {
    std::ifstream in (log_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline (in, line);)
      lines.push_back (line);
    return lines;
  }

  std::string folder;
  std::string log_file;
};

// The text after the time stamp and its ": ".
std::string after_time (const std::string &line)
{
  // A line without ": ", or one that starts with it, comes back with a marker, so the failed
  // comparison shows the whole line.
  size_t colon = line.find (": ");
  return colon == std::string::npos || colon == 0 ? "(no time stamp) " + line
                                                   : line.substr (colon + 2);
}

}

TEST_F (log_folder, lines_carry_time_and_kind)
{
  {
    dispatcher_reporter reporter (true);
    ASSERT_EQ (reporter.open_log (log_file.c_str ()), 0);
    report_message (&reporter, "started %d\n", 1);
    report_warning (&reporter, "slow\n");
    report_error (&reporter, "failed\n");
  }
  std::vector<std::string> lines = log_lines ();
  ASSERT_EQ (lines.size (), 3u);
  EXPECT_EQ (after_time (lines[0]), "dispatcher message: started 1");
  EXPECT_EQ (after_time (lines[1]), "dispatcher warning: slow");
  // "error" is padded to seven characters, the width of "message" and "warning".
  EXPECT_EQ (after_time (lines[2]), "dispatcher   error: failed");
}

TEST_F (log_folder, appends_without_kind_words)
{
  // Each round opens the file afresh; two lines mean the second open appended instead of
  // truncating.
  for (int round = 0; round < 2; round++)
    {
      dispatcher_reporter reporter (false);
      ASSERT_EQ (reporter.open_log (log_file.c_str ()), 0);
      report_error (&reporter, "round %d\n", round);
    }
  std::vector<std::string> lines = log_lines ();
  ASSERT_EQ (lines.size (), 2u);
  EXPECT_EQ (after_time (lines[0]), "round 0");
  EXPECT_EQ (after_time (lines[1]), "round 1");
}

TEST_F (log_folder, unopenable_file_falls_back_to_standard_error)
{
  std::string missing = folder + "/no/such/folder/x.log";
  dispatcher_reporter reporter (true);
  ::testing::internal::CaptureStderr ();
  // The failed open is itself reported as an error on standard error, and later messages follow it
  // there.
  EXPECT_EQ (reporter.open_log (missing.c_str ()), -1);
  report_message (&reporter, "still here\n");
  std::string output = ::testing::internal::GetCapturedStderr ();
  EXPECT_NE (output.find ("dispatcher   error: Cannot open file " + missing + "\n"),
             std::string::npos)
    << output;
  EXPECT_NE (output.find ("dispatcher message: still here\n"), std::string::npos) << output;
}
