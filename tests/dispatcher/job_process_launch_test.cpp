/*
 * Checks how a queue job's command line and output file names are built, and launches a probe
 * program through the local queue manager to see where its output goes and how failures come back.
 * The two pure helpers are checked from tables of inputs. The job_launch fixture builds a manager
 * from settings (executable, log path, port 5555), launches with queue id "3", then waits for the
 * probe to exit and polls it before checking the files the probe wrote. Model files named like
 * case.data send output into RESULTS beside the model; otherwise the names follow the log path.
 */
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "dispatcher/job_process_launch.h"
#include "dispatcher/rmt_local_queue_manager.h"
#include "dispatcher_test_support.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "support/temp_folder.h"

using dispatcher_test::file_text;

namespace
{

TEST (completed_command_line, adds_the_dispatcher_options_and_the_model_last)
{
  struct
  {
    int32_t port;
    const char *host;
    const char *model;
    std::vector<std::string> expected_tail;
  } const cases[] = {
    {5555, "", "", {"--queue-id=3", "--dispatcher-task-port=5555", "--dispatcher-ip=127.0.0.1"}},
    {5555, "", "/m/case.data",
     {"--queue-id=3", "--dispatcher-task-port=5555", "--dispatcher-ip=127.0.0.1", "/m/case.data"}},
    {-1, "Orvane_local.me.X", "m.data",
     {"--queue-id=3", "--dispatcher-task-port=-1", "--dispatcher-ip=Orvane_local.me.X", "m.data"}},
    // A model path never reads as an option.
    {7, "", "-rf.data", {"--queue-id=3", "--dispatcher-task-port=7", "--dispatcher-ip=127.0.0.1", "./-rf.data"}},
  };
  // These hold a space, an empty string and shell characters, to show they pass through with no
  // quoting, splitting or dropping.
  const std::vector<std::string> given = {"a b", "--gap-control", "", "\"quoted\" ;$(x)"};
  for (const auto &c : cases)
    {
      std::vector<std::string> expected = given;
      expected.insert (expected.end (), c.expected_tail.begin (), c.expected_tail.end ());
      // The model is streamed on failure because it is the field that differs most between cases;
      // for "-rf.data" the tail gains "./" so the child cannot read the path as an option.
      EXPECT_EQ (completed_command_line (given, "3", c.port, c.host, c.model), expected) << c.model;
    }
}

// The name is the log path followed directly by the port, then a dot, the queue id and ".job.log"
// or ".job.err". So "d.log" with port 5555 and queue "3" gives "d.log5555.3.job.log", and an empty
// log path gives a name starting with a dot.
TEST (fallback_job_output_files, put_port_and_queue_id_right_after_the_log_path)
{
  job_output_files_t named = fallback_job_output_files ("d.log", 5555, "3");
  EXPECT_EQ (named.stdout_path, "d.log5555.3.job.log");
  EXPECT_EQ (named.stderr_path, "d.log5555.3.job.err");
  named = fallback_job_output_files ("", 5555, "0");
  EXPECT_EQ (named.stdout_path, ".5555.0.job.log");
  EXPECT_EQ (named.stderr_path, ".5555.0.job.err");
}

// A queue manager outside any dispatcher, starting the probe in a mode in
// which it ends by itself after a moment, without connecting.
class job_launch : public testing::Test
{
protected:
  temp_folder folder;
  std::unique_ptr<rmt_local_queue_manager> manager;

  // Tests that need other settings call make_manager again, which replaces this manager.
  void SetUp () override { make_manager (QUEUE_JOB_PROBE_PATH, folder / "d.log"); }

  void make_manager (const std::string &executable, const std::string &log_path)
  {
    rmt_local_engine_settings_t settings;
    settings.executable_path = executable;
    settings.log_path = log_path;
    settings.port = 5555;
    manager = std::make_unique<rmt_local_queue_manager> (settings);
  }

  // Launches and waits for the probe to end; the launch's result.
  rmt_error_t launch (const std::string &model_path, std::string &stdout_path, std::string &stderr_path,
                      const std::vector<std::string> &arguments = {"--probe=exit", "--probe-ms=100"})
  {
    started_process_info process;
    // Queue id "3" is what the expected file names and the "--queue-id=3" argument are built from.
    rmt_error_t launched = manager->launch_process (arguments, model_path, "3", stdout_path, stderr_path, process);
    if (launched.ok ())
      {
        // The probe exits after 100 ms; a loaded machine may take many times
        // that to start and end it.
        EXPECT_NE (wait_for_exit (*process.record, int32_t (std::chrono::milliseconds (dispatcher_test::hang_bound).count ())), 0);
        // Only after the exit was seen within the bound is the probe polled. A nonzero wait result
        // is taken to mean it ended in time.
        EXPECT_TRUE (poll_process_exit (&process, nullptr));
      }
    // A failed launch is returned without waiting, so tests can check its code and description.
    return launched;
  }
};

TEST_F (job_launch, model_files_go_beside_the_results_and_the_child_gets_its_arguments_verbatim)
{
  const std::string model = folder.write ("case.data", "");
  std::string out, err;
  const std::vector<std::string> arguments = {"--probe=exit", "--probe-ms=100", "two words", "$(id)"};
  rmt_error_t launched = launch (model, out, err, arguments);
  ASSERT_TRUE (launched.ok ()) << launched.description ();
  EXPECT_EQ (out, folder / "RESULTS/case.job.log");
  EXPECT_EQ (err, folder / "RESULTS/case.job.err");
  // The probe writes each argument it received on its own "arg=" line to stdout and one fixed line
  // to stderr. This shows the order: given arguments, then dispatcher options, then the model
  // path.
  EXPECT_EQ (file_text (out), "arg=--probe=exit\narg=--probe-ms=100\narg=two words\narg=$(id)\narg=--queue-id=3\n"
                              "arg=--dispatcher-task-port=5555\narg=--dispatcher-ip=127.0.0.1\narg="
                                + model + "\n");
  EXPECT_EQ (file_text (err), "probe error stream\n");
  EXPECT_EQ (manager->output_files (), (std::vector<std::string> {out, err}));
}

TEST_F (job_launch, without_a_model_file_the_names_follow_the_log)
{
  // Both an empty model and one not named like case.data fall back to the log-based names.
  for (const char *model : {"", "notes.txt"})
    {
      std::string out, err;
      ASSERT_TRUE (launch (model, out, err).ok ()) << model;
      EXPECT_EQ (out, folder / "d.log5555.3.job.log");
      EXPECT_EQ (err, folder / "d.log5555.3.job.err");
      EXPECT_NE (file_text (out).find ("arg=--dispatcher-ip=127.0.0.1\n"), std::string::npos);
    }
}

TEST_F (job_launch, an_empty_log_path_puts_the_files_in_the_current_folder)
{
  const std::filesystem::path here = std::filesystem::current_path ();
  // The names are relative, so the working folder is moved into the temp folder and restored right
  // after the launch, before any check.
  std::filesystem::current_path (folder.root);
  make_manager (QUEUE_JOB_PROBE_PATH, "");
  std::string out, err;
  EXPECT_TRUE (launch ("", out, err).ok ());
  std::filesystem::current_path (here);
  EXPECT_EQ (out, ".5555.3.job.log");
  EXPECT_EQ (err, ".5555.3.job.err");
  EXPECT_EQ (file_text (folder / ".5555.3.job.err"), "probe error stream\n");
}

TEST_F (job_launch, output_files_are_emptied_at_every_launch)
{
  const std::string model = folder.write ("case.data", "");
  std::filesystem::create_directory (folder / "RESULTS");
  // A 10000-byte file is already at the output path. The launch must empty it, so the result
  // starts with the probe's first line and is shorter than 10000.
  folder.write ("RESULTS/case.job.log", std::string (10000, 'x'));
  std::string out, err;
  ASSERT_TRUE (launch (model, out, err).ok ());
  EXPECT_EQ (file_text (out).rfind ("arg=--probe=exit\n", 0), 0u);
  EXPECT_LT (file_text (out).size (), 10000u);
}

TEST_F (job_launch, results_file_that_cannot_be_opened_falls_back_to_the_log_names)
{
  const std::string model = folder.write ("case.data", "");
  // A folder where the stderr file should be makes that open fail. Only err falls back to the
  // log-based name, and the probe still writes to it.
  std::filesystem::create_directories (folder / "RESULTS/case.job.err");
  std::string out, err;
  ASSERT_TRUE (launch (model, out, err).ok ());
  EXPECT_EQ (err, folder / "d.log5555.3.job.err");
  EXPECT_EQ (file_text (err), "probe error stream\n");
}

TEST_F (job_launch, failures_start_nothing)
{
  // The model's folder is a file: its results folder cannot be made.
  const std::string model = folder.write ("plain", "a file where a folder belongs") + "/case.data";
  std::string out = "untouched", err = "untouched";
  rmt_error_t launched = launch (model, out, err);
  EXPECT_EQ (launched.code, RMT_ERROR_CANNOT_LAUNCH_PROCESS);
  EXPECT_EQ (std::string (launched.description ()), "Cannot create directory " + folder / "plain/RESULTS.");
  EXPECT_EQ (out, "untouched");

  // With the log in a missing folder, both fallback files fail to open. The message names the err
  // file before the log file.
  make_manager (QUEUE_JOB_PROBE_PATH, folder / "no/such/folder/d.log");
  launched = launch ("", out, err);
  EXPECT_EQ (launched.code, RMT_ERROR_CANNOT_LAUNCH_PROCESS);
  EXPECT_EQ (std::string (launched.description ()),
             "Cannot open files '" + folder / "no/such/folder/d.log5555.3.job.err' and '" + folder.root
               + "/no/such/folder/d.log5555.3.job.log' for writing");

  // A missing executable gives RMT_ERROR_CUSTOM rather than the launch error, and no output files
  // are listed.
  make_manager (folder / "no-such-program", folder / "d.log");
  launched = launch ("", out, err);
  EXPECT_EQ (launched.code, RMT_ERROR_CUSTOM);
  EXPECT_EQ (std::string (launched.description ()),
             "Cannot find Orvane executable file (" + folder / "no-such-program)");
  EXPECT_TRUE (manager->output_files ().empty ());
}

TEST_F (job_launch, a_process_that_cannot_start_is_a_launch_error_with_its_files_listed)
{
  // An existing file that cannot run gets its two output files opened and listed before the start
  // fails.
  const std::string not_executable = folder.write ("not-a-program", "plain text");
  make_manager (not_executable, folder / "d.log");
  std::string out, err;
  rmt_error_t launched = launch ("", out, err);
  EXPECT_EQ (launched.code, RMT_ERROR_CANNOT_LAUNCH_PROCESS);
  EXPECT_EQ (manager->output_files ().size (), 2u);
}

TEST (terminate_started_process, ends_a_running_child_and_leaves_an_empty_holder_alone)
{
  started_process_info empty;
  // With no process in it, the holder's record stays null.
  terminate_started_process (empty);
  EXPECT_EQ (empty.record, nullptr);

  started_process_info child;
  process_launch_options options (false);
  // The probe's silent mode keeps it running, so it is still alive when terminated.
  ASSERT_TRUE (options.launch (QUEUE_JOB_PROBE_PATH, {"--probe=silent"}, nullptr, &child, nullptr, nullptr).ok ());
  terminate_started_process (child);
  int32_t exit_code = 0;
  EXPECT_TRUE (poll_process_exit (&child, &exit_code));
  // A terminated child reports terminated_exit_code rather than an exit code of its own.
  EXPECT_EQ (exit_code, terminated_exit_code);
}

}
