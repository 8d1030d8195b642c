#include <gtest/gtest.h>

#include <memory>

#include "events/dispatcher_job_events.h"
#include "events/gui_ext_api_events.h"
#include "events/local_queue_events.h"
#include "stand_in_process_support.h"
#include "support/queue_dispatcher.h"

using namespace stand_in_test;
using dispatcher_test::queue_dispatcher;
using dispatcher_test::scoped_environment;

namespace
{

// A job started through the dispatcher: its answer to the start request.
struct started_job
{
  int32_t job_id = -1;
  std::string stdout_path;
  std::string stderr_path;
};

started_job start_job (test_client &client, const std::vector<std::string> &task_params, const std::string &model)
{
  rmt_event_start_job_get_stdouterr start;
  start.script_params.task_params = task_params;
  start.script_params.model_path = model;
  auto answer = client.ask (start, rmt_dispatcher_actor_id);
  if (!answer)
    return {};
  // A missing answer gives job_id -1 and empty paths, which the callers' job id assertions then
  // reject.
  return {answer->new_job_id, answer->new_job_stdout.c_str (), answer->new_job_stderr.c_str ()};
}

class end_to_end : public testing::TestWithParam<loop_kind_t>
{
protected:
  // Members initialise in declaration order: the dispatcher first, then the client that connects
  // to it, then the model written into its folder.
  queue_dispatcher dispatcher {GetParam (), STAND_IN_CONSOLE_PATH};
  test_client client {dispatcher.connect ()};
  std::string model = dispatcher.folder.write ("case.data", file_text (example ("black_oil.data")));
};

INSTANTIATE_TEST_SUITE_P (loops, end_to_end, testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                          loop_kind_name);

TEST_P (end_to_end, job_runs_from_launch_to_stop)
{
  started_job job = start_job (client, {"--input=e1"}, model);
  // The first job of a fresh dispatcher gets id 0, and its output files are named after the model
  // file case.data under RESULTS.
  ASSERT_EQ (job.job_id, 0);
  EXPECT_EQ (job.stdout_path, dispatcher.folder / "RESULTS/case.job.log");
  EXPECT_EQ (job.stderr_path, dispatcher.folder / "RESULTS/case.job.err");
  // Job 0 registers with its queue id as actor -2.
  ASSERT_TRUE (client.wait_notification (RMT_NOTIFICATION_TASK_STARTED, -2)) << file_text (job.stderr_path);

  // The job pauses after registering, before any run request.
  EXPECT_TRUE (client.reaches_state (-2, ORVN_STATE_PAUSED));
  rmt_event_get_time_moment start;
  auto start_date = client.ask (start, -2);
  ASSERT_NE (start_date, nullptr);
  rmt_event_run_to_date run;
  // The target date lies two steps after the start date, so the job pauses again at step 2, as
  // checked below.
  run.date.record () = date_after_steps (model, start_date->tm.record (), 2);
  ASSERT_NE (client.ask (run, -2), nullptr);
  EXPECT_TRUE (client.reaches_state (-2, ORVN_STATE_PAUSED));
  EXPECT_EQ (client.current_step (-2), 2);
  // Counts status changes the client saw; the run and the pause after it give at least two.
  EXPECT_GE (client.status_changes, 2);

  rmt_event_stop stop;
  ASSERT_NE (client.ask (stop, -2), nullptr);
  ASSERT_TRUE (client.wait_notification (RMT_NOTIFICATION_TASK_ENDED, -2));

  // The command line the job received, in its output file.
  std::string output = file_text (job.stdout_path);
  // The dispatcher appends --no-gui, the queue id and its own options after the job's own
  // parameter; the trailing newline requires the model path to be the last argument.
  EXPECT_NE (output.find ("command line: --input=e1 --no-gui --queue-id=0 " + dispatcher.dispatcher_options () + " "
                          + model + "\n"),
             std::string::npos)
    << output;
  EXPECT_NE (output.find ("state ORVN_STATE_PAUSED at step 2"), std::string::npos) << output;
  EXPECT_EQ (file_text (job.stderr_path), "");
}

TEST_P (end_to_end, job_that_exits_before_registering_ends_and_a_running_job_is_killed)
{
  started_job quitter;
  {
    // The variable is set only inside this block, so the second job starts without the fault.
    scoped_environment fault ("ORVANE_STAND_IN_FAULT", "exit_before_register");
    quitter = start_job (client, {}, model);
  }
  ASSERT_EQ (quitter.job_id, 0);
  // Even a job that never registered is reported as ended.
  ASSERT_TRUE (client.wait_notification (RMT_NOTIFICATION_TASK_ENDED, -2));
  EXPECT_NE (file_text (quitter.stdout_path).find ("exiting before registering"), std::string::npos);

  started_job running = start_job (client, {}, model);
  ASSERT_EQ (running.job_id, 1);
  ASSERT_TRUE (client.wait_notification (RMT_NOTIFICATION_TASK_STARTED, 1));
  rmt_event_kill_job kill;
  kill.job_id_to_kill = 1;
  // The kill answer is not checked; the end notification below is what confirms the kill.
  client.ask (kill, rmt_dispatcher_actor_id);
  ASSERT_TRUE (client.wait_notification (RMT_NOTIFICATION_TASK_ENDED, 1));
}

// The main window started as the client starts it, with only the port. By
// default it hosts its documents itself and asks the dispatcher for
// nothing (the library's main-window dispatcher starts no program); told
// to, it asks the dispatcher to start them as GUI windows, which one with
// the stand-in as its executable does, and hosts them when it cannot.
struct main_window_case
{
  const char *name;
  const char *executable;
  const char *gui_windows;
  // What the main window logs about the document.
  const char *opened;
  // What the dispatcher logs of a GUI window that could not be started.
  bool refused_in_log;
};

class end_to_end_main_window : public testing::TestWithParam<main_window_case>
{
protected:
  // Two of the three cases give the dispatcher an empty executable, so it cannot start a GUI
  // window program.
  queue_dispatcher dispatcher {loop_kind_t::tcp, GetParam ().executable};
  // Declared before the client, so the GUI process is already starting when the client connects;
  // the case's setting reaches it only through its environment.
  stand_in_process window {dispatcher.folder,
                           STAND_IN_GUI_PATH,
                           std::vector<std::string> {"--dispatcher-task-port=" + std::to_string (dispatcher.port)},
                           {std::string ("ORVANE_STAND_IN_GUI_WINDOWS=") + GetParam ().gui_windows}};
  test_client client {dispatcher.connect ()};
};

INSTANTIATE_TEST_SUITE_P (
  executables, end_to_end_main_window,
  testing::Values (main_window_case {"gui_windows", STAND_IN_CONSOLE_PATH, "yes", "opened in a GUI window", false},
                   main_window_case {"gui_window_refused", "", "yes", "no GUI window (", true},
                   main_window_case {"hosted_documents", "", "no", "the document is hosted here", false}),
  [] (const testing::TestParamInfo<main_window_case> &info) { return std::string (info.param.name); });

TEST_P (end_to_end_main_window, registers_and_a_document_opens_and_closes)
{
  // The main window must have registered before the dispatcher can name its actor id.
  ASSERT_TRUE (window.output_eventually_has ("registered as main window")) << window.errors ();
  rmt_event_get_main_window_actor_id main_window;
  auto main_window_id = client.ask (main_window, rmt_dispatcher_actor_id);
  ASSERT_NE (main_window_id, nullptr);
  EXPECT_NE (main_window_id->actor_id, rmt_no_actor_id);

  rmt_event_check_api_version check;
  // Current version 0.8 with minimum 0.3; a result of 1 is what the main window is expected to
  // give.
  check.cur_api_version = Orvapi_version_t (0, 8);
  check.min_api_version = Orvapi_version_t (0, 3);
  auto checked = client.ask (check, rmt_main_window_actor_id);
  ASSERT_NE (checked, nullptr);
  EXPECT_EQ (checked->result, 1);

  rmt_event_external_start_graphical_document start;
  start.start_params.model_path = dispatcher.folder.write ("doc.data", file_text (example ("compositional.data")));
  auto started = client.ask (start, rmt_main_window_actor_id);
  ASSERT_NE (started, nullptr) << window.output ();
  rmt_actor_id_t document = started->new_actor_id;
  EXPECT_NE (document, rmt_no_actor_id);
  EXPECT_TRUE (client.reaches_state (document, ORVN_STATE_PAUSED));
  EXPECT_TRUE (window.output_eventually_has (GetParam ().opened)) << window.output ();
  // The event name appears in the dispatcher log only in the refused case.
  EXPECT_EQ (dispatcher.log ().find ("RMT_EVENT_START_GUI_WINDOW") != std::string::npos, GetParam ().refused_in_log)
    << dispatcher.log ();

  expect_document_closes (client, document);
}

}
