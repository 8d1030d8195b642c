/*
 * Tests the message reporters. It covers how runs of one format are counted and cut, per-verbosity
 * limits, how entry points set type and verbosity, line prefixes and brace formatting. It also
 * checks the helpers, the stdio, dummy and standard-error reporters, and the evaluation timer.
 * recording_reporter keeps every written message in order and can refuse messages, so each test
 * reads back exactly what got past the counters. A run is a sequence of calls with the same format
 * pointer. Once a run reaches its class's limit, a notice replaces the next message and later ones
 * are dropped. The next different message is then preceded by a skip line if anything was dropped
 * after the notice.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/evaluation_timer.h"
#include "foundation/progress_reporter.h"
#include "foundation/reporter.h"
#include "foundation/standard_error_reporter.h"

namespace
{

// Keeps every message it is asked to write; can refuse messages.
class recording_reporter : public simple_reporter
{
public:
  // Counts every question, refused or not; when accept is false the base class is never consulted.
  bool accepts (int type, int verbosity, const report_tag_set &tags, const char *format) override
  {
    asked++;
    return accept && simple_reporter::accepts (type, verbosity, tags, format);
  }

  // Just the texts in written order, so whole sequences can be compared at once.
  std::vector<std::string> texts () const
  {
    std::vector<std::string> result;
    for (const report_message_t &m : written)
      result.push_back (m.text);
    return result;
  }

  // Holds every message that reached write_message, including the limit notice and skip lines.
  std::vector<report_message_t> written;
  bool accept = true;
  int asked = 0;

protected:
  // Records instead of printing; the base class routes every message it lets through to this.
  void write_message (const report_message_t &message) override { written.push_back (message); }
};

// Separate format pointers make separate runs, since the counter tells runs apart by address.
const char *const run_format = "item %d\n";
const char *const other_format = "other %d\n";
// The notice starts with a newline and quotes the limit; the skip line that may follow does not.
const std::string reached_100 = "\nWarning: reached the maximum number of messages '100'.\n";

// Sends count messages with one format pointer in a row, forming a single run.
void report_run (reporter_t *reporter, const char *format, int count)
{
  for (int i = 0; i < count; i++)
    report_message (reporter, format, i);
}

}

// With the default limit of 100, items 0 to 99 are written, item 100 is replaced by the notice,
// and items 101 to 104 are dropped. The skip count of 5 includes item 100, which the notice stood
// in for.
TEST (message_counter, run_beyond_the_limit_is_cut_and_skips_are_counted)
{
  recording_reporter reporter;
  report_run (&reporter, run_format, 105);
  report_message (&reporter, other_format, 0);

  std::vector<std::string> texts = reporter.texts ();
  ASSERT_EQ (texts.size (), 103u);
  EXPECT_EQ (texts[0], "item 0\n");
  EXPECT_EQ (texts[99], "item 99\n");
  EXPECT_EQ (texts[100], reached_100);
  EXPECT_EQ (texts[101], "Warning: skip 5 messages.\n");
  EXPECT_EQ (texts[102], "other 0\n");
  for (size_t notice : {100u, 101u})
    {
      // Both notice lines are warnings at verbosity 1, whatever the run they cut.
      EXPECT_EQ (reporter.written[notice].type, report_message_type_warning);
      EXPECT_EQ (reporter.written[notice].verbosity, 1);
    }
}

// Only item 100 fell past the limit and it became the notice; nothing was dropped after it, so no
// skip line precedes the next format.
TEST (message_counter, run_ending_right_after_the_notice_skips_nothing)
{
  recording_reporter reporter;
  report_run (&reporter, run_format, 101);
  report_message (&reporter, other_format, 0);

  std::vector<std::string> texts = reporter.texts ();
  ASSERT_EQ (texts.size (), 102u);
  EXPECT_EQ (texts[100], reached_100);
  EXPECT_EQ (texts[101], "other 0\n");
}

// With limit 0 the first message of every run becomes the notice. Items 0 to 2 are all counted as
// skipped, and other 0, starting a new run, is replaced again.
TEST (message_counter, limit_0_replaces_the_first_message)
{
  recording_reporter reporter;
  reporter.set_message_limits (0, 0);
  report_run (&reporter, run_format, 3);
  report_message (&reporter, other_format, 0);
  EXPECT_EQ (reporter.texts (),
             (std::vector<std::string>{
               "\nWarning: reached the maximum number of messages '0'.\n",
               "Warning: skip 3 messages.\n",
               "\nWarning: reached the maximum number of messages '0'.\n"}));
}

// first and second hold equal text at different addresses, so alternating them starts a new run at
// each call and neither exceeds 2. Three calls of first in a row then give two lines and the
// notice, 13 in all.
TEST (message_counter, formats_are_told_apart_by_address)
{
  static const char first[] = "same %d\n";
  static const char second[] = "same %d\n";
  recording_reporter reporter;
  reporter.set_message_limits (2, 2);
  for (int i = 0; i < 5; i++)
    {
      report_message (&reporter, first, i);
      report_message (&reporter, second, i);
    }
  EXPECT_EQ (reporter.written.size (), 10u);

  report_run (&reporter, first, 3);
  EXPECT_EQ (reporter.written.size (), 13u);
  EXPECT_EQ (reporter.written.back ().text,
             "\nWarning: reached the maximum number of messages '2'.\n");
}

// The %s format is passed plain text and is never cut even past the limit. After the plain lines,
// run_format starts a fresh run, so item 7 is shown.
TEST (message_counter, plain_text_is_never_counted_and_ends_the_run)
{
  recording_reporter reporter;
  reporter.set_message_limits (2, 2);
  report_run (&reporter, run_format, 5);  // 2 shown, notice, 2 dropped
  for (int i = 0; i < 4; i++)
    report_message (&reporter, "%s", "plain\n");
  report_message (&reporter, run_format, 7);  // a new run

  EXPECT_EQ (reporter.texts (),
             (std::vector<std::string>{
               "item 0\n", "item 1\n",
               "\nWarning: reached the maximum number of messages '2'.\n",
               "Warning: skip 3 messages.\n", "plain\n", "plain\n", "plain\n", "plain\n",
               "item 7\n"}));
}

TEST (message_counter, limits_per_verbosity_class)
{
  recording_reporter reporter;
  // Values below -1 leave the normal classes, verbosity 0 to 2, at the default 100; the second
  // value sets the limit for verbosity 3 and above.
  reporter.set_message_limits (-2, 5);
  EXPECT_EQ (reporter.counter (0).limit, 100);
  EXPECT_EQ (reporter.counter (2).limit, 100);
  EXPECT_EQ (reporter.counter (3).limit, 5);
  EXPECT_EQ (reporter.counter (4).limit, 5);

  for (int i = 0; i < 8; i++)
    report_verbose (&reporter, run_format, i);
  ASSERT_EQ (reporter.written.size (), 6u);
  EXPECT_EQ (reporter.written[5].text,
             "\nWarning: reached the maximum number of messages '5'.\n");
  EXPECT_EQ (reporter.written[5].verbosity, 3);

  // The normal class counts on its own, and -1 turns it off.
  reporter.written.clear ();
  reporter.set_message_limits (-1, 5);
  report_run (&reporter, run_format, 150);
  EXPECT_EQ (reporter.written.size (), 150u);
}

TEST (message_counter, counting_off_shows_everything)
{
  recording_reporter reporter;
  // With counting off nothing is tallied, so the counter stays at zero after 150 messages.
  reporter.counting = false;
  report_run (&reporter, run_format, 150);
  EXPECT_EQ (reporter.written.size (), 150u);
  EXPECT_EQ (reporter.counter (1).count, 0u);
}

TEST (reporter_t, refused_message_is_neither_written_nor_counted)
{
  recording_reporter reporter;
  // A refused message leaves the counter untouched, including its remembered format.
  reporter.accept = false;
  report_error (&reporter, run_format, 1);
  EXPECT_EQ (reporter.asked, 1);
  EXPECT_TRUE (reporter.written.empty ());
  EXPECT_EQ (reporter.counter (1).count, 0u);
  EXPECT_EQ (reporter.counter (1).last_format, nullptr);
}

TEST (reporter_t, entry_points_set_type_and_verbosity)
{
  recording_reporter reporter;
  report_message (&reporter, "m");
  report_warning (&reporter, "w");
  report_error (&reporter, "e");
  report_verbose (&reporter, "v");
  ASSERT_EQ (reporter.written.size (), 4u);
  // Rows are type then verbosity: message, warning and error at verbosity 1, and verbose as a
  // type-0 message at verbosity 3.
  const int expected[4][2] = {{0, 1}, {1, 1}, {2, 1}, {0, 3}};
  for (size_t i = 0; i < 4; i++)
    {
      EXPECT_EQ (reporter.written[i].type, expected[i][0]);
      EXPECT_EQ (reporter.written[i].verbosity, expected[i][1]);
      EXPECT_TRUE (reporter.written[i].tags.empty ());
    }
}

TEST (reporter_t, prefix_goes_before_every_line)
{
  recording_reporter reporter;
  reporter.set_prefix ("> ");
  report_message (&reporter, "a\nb\n");
  // emit also gets the prefix. A text without a final newline gets no trailing prefix, and each
  // call starts its first line with one.
  reporter.emit (0, report_tag_set (), "c\nd");
  EXPECT_EQ (reporter.texts (), (std::vector<std::string>{"> a\n> b\n", "> c\n> d"}));
}

TEST (simple_reporter, format_text_and_levels)
{
  recording_reporter reporter;
  report_tag_set tags;
  tags.set (130);
  // The second argument is a combined level split as split_message_level does: 2 gives a warning
  // at verbosity 0, 8 a message at 3, and 12 a message at 1.
  reporter.report_format (0, 2, tags, "{} of {}\n", 3, "five");
  // report_text writes its text as given, braces included.
  reporter.report_text (0, 8, tags, "plain {}\n");
  reporter.report_format (0, 12, tags, "bad {\n", 1);

  ASSERT_EQ (reporter.written.size (), 3u);
  EXPECT_EQ (reporter.written[0].text, "3 of five\n");
  EXPECT_EQ (reporter.written[0].type, report_message_type_warning);
  EXPECT_EQ (reporter.written[0].verbosity, 0);
  EXPECT_TRUE (reporter.written[0].tags.test (130));
  EXPECT_FALSE (reporter.written[0].tags.test (129));
  EXPECT_EQ (reporter.written[1].text, "plain {}\n");
  EXPECT_EQ (reporter.written[1].verbosity, 3);
  // A broken format is shown as it stands.
  EXPECT_EQ (reporter.written[2].text, "bad {\n");
  EXPECT_EQ (reporter.written[2].type, report_message_type_message);
  EXPECT_EQ (reporter.written[2].verbosity, 1);
  // Emitting neither counts nor asks.
  EXPECT_EQ (reporter.asked, 0);
}

TEST (report_message_helpers, split_message_level)
{
  // Rows are level, type, verbosity. Levels 0 to 5 pair error, warning or message (2, 1, 0) with
  // verbosity 0 or 1, and 6 to 9 are messages at verbosity 1 to 4. The other listed levels, 10, 12
  // and -1, give a message at verbosity 1.
  const int expected[][3] = {
    {0, 2, 0}, {1, 2, 1}, {2, 1, 0}, {3, 1, 1}, {4, 0, 0}, {5, 0, 1}, {6, 0, 1},
    {7, 0, 2}, {8, 0, 3}, {9, 0, 4}, {10, 0, 1}, {12, 0, 1}, {-1, 0, 1},
  };
  for (const auto &row : expected)
    {
      SCOPED_TRACE (row[0]);
      auto [type, verbosity] = split_message_level (row[0]);
      EXPECT_EQ (type, row[1]);
      EXPECT_EQ (verbosity, row[2]);
    }
}

TEST (report_message_helpers, prefix_lines)
{
  // With at_start false the text continues a line already begun, so its first line gets no prefix.
  // An empty line still gets one, while an empty text stays empty.
  struct
  {
    const char *text, *prefix;
    bool at_start;
    const char *result;
  } cases[] = {
    {"a\nb\n", "P:", true, "P:a\nP:b\n"},
    {"a\nb\n", "P:", false, "a\nP:b\n"},
    {"a\n\nb", "P:", true, "P:a\nP:\nP:b"},
    {"\n", "P:", true, "P:\n"},
    {"", "P:", true, ""},
    {"a\nb", "", true, "a\nb"},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.text);
      EXPECT_EQ (prefix_lines (c.text, c.prefix, c.at_start), c.result);
    }
}

TEST (stdio_simple_reporter, writes_texts_to_its_stream)
{
  std::FILE *stream = std::tmpfile ();
  ASSERT_NE (stream, nullptr);
  {
    // Leaving the block destroys the reporter before the stream is rewound and read; the test
    // closes the stream itself afterwards.
    stdio_simple_reporter reporter (stream, false, true);
    // %% comes out as one percent sign, and the error goes to the same stream as the message.
    report_message (&reporter, "%d%%\n", 50);
    report_error (&reporter, "%s", "done\n");
  }
  std::rewind (stream);
  char buffer[64] = {};
  size_t read = std::fread (buffer, 1, sizeof buffer - 1, stream);
  EXPECT_EQ (std::string (buffer, read), "50%\ndone\n");
  std::fclose (stream);
}

TEST (dummy_reporters, accept_all_and_write_nothing)
{
  // The global dummy has counting off and accepts even an error at verbosity 0, so 200 messages of
  // one format leave its counter at zero.
  dummy_progress_reporter &global = global_dummy_progress_reporter ();
  EXPECT_FALSE (global.counting);
  EXPECT_TRUE (global.accepts (2, 0, report_tag_set (), "%s"));
  report_run (&global, run_format, 200);
  EXPECT_EQ (global.counter (1).count, 0u);
  // It is its own progress sink.
  EXPECT_EQ (global.progress_sink (), static_cast<progress_reporter_interface *> (&global));

  recording_reporter plain;
  // A reporter that is not a progress sink itself gets the global dummy adapter, whose message
  // side refuses everything.
  EXPECT_EQ (plain.progress_sink (), &global_progress_reporter_dummy_adapter ());
  EXPECT_FALSE (global_message_reporter_dummy_adapter ().accepts (0, 0, report_tag_set (), "x"));
}

// What a call cannot give back to its caller goes to standard error from
// any thread, every message whole: a run of one format is never cut after
// a hundred, and no counter is shared between threads.
TEST (standard_error_reporter, writes_every_message_whole_from_several_threads)
{
  reporter_t &reporter = global_standard_error_reporter ();
  // Counting is off, which is what lets each thread's 150 messages of one format all through.
  EXPECT_FALSE (reporter.counting);
  const int threads = 4, per_thread = 150;
  testing::internal::CaptureStderr ();
  {
    // jthread joins when destroyed, so every writer has finished when the block ends and before
    // the capture is read.
    std::vector<std::jthread> reporting;
    for (int t = 0; t < threads; ++t)
      reporting.emplace_back ([&reporter, t] {
        for (int i = 0; i < per_thread; ++i)
          report_error (&reporter, "thread %d message %d of one format\n", t, i);
      });
  }
  const std::string written = testing::internal::GetCapturedStderr ();
  // next[t] is the index expected next from thread t: lines of different threads may interleave,
  // but each must parse whole and come in its thread's order.
  std::vector<int> next (threads, 0);
  std::istringstream lines (written);
  std::string line;
  int count = 0;
  while (std::getline (lines, line))
    {
      int t = -1, i = -1;
      ASSERT_EQ (std::sscanf (line.c_str (), "thread %d message %d of one format", &t, &i), 2) << line;
      ASSERT_TRUE (t >= 0 && t < threads) << line;
      EXPECT_EQ (i, next[t]++) << line;
      count++;
    }
  EXPECT_EQ (count, threads * per_thread);
}

TEST (evaluation_timer, warns_only_past_its_limit)
{
  recording_reporter reporter;
  {
    // The limit is large enough that an empty block stays under it, so nothing is written.
    evaluation_timer quick (&reporter, "quick", 60000000);
  }
  EXPECT_TRUE (reporter.written.empty ());
  {
    // A limit of -1 is below any elapsed time, so destroying this timer always warns.
    evaluation_timer slow (&reporter, "slow step", -1);
  }
  ASSERT_EQ (reporter.written.size (), 1u);
  const std::string &text = reporter.written[0].text;
  EXPECT_EQ (reporter.written[0].type, report_message_type_warning);
  // The seconds are printed with six decimals and must start with 0., so the line must match the
  // length of a 0.000000 one; this checks the shape, not the time.
  EXPECT_EQ (text.rfind ("Warning: slow step took too much time to evaluate (0.", 0), 0u) << text;
  EXPECT_EQ (text.size (), std::string ("Warning: slow step took too much time to evaluate "
                                        "(0.000000 secs)\n")
                             .size ())
    << text;
}
