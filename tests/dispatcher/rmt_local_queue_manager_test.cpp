#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_local_queue_manager.h"
#include "dispatcher_test_support.h"
#include "support/queue_dispatcher.h"
#include "events/job_control_events.h"
#include "foundation/vocabulary/rmt_error_codes.h"

using namespace dispatcher_test;

namespace
{

TEST (rmt_actor_id_of_job, job_zero_is_actor_minus_two)
{
  EXPECT_EQ (rmt_actor_id_of_job (0), -2);
  EXPECT_EQ (rmt_actor_id_of_job (7), 7);
  EXPECT_EQ (rmt_actor_id_of_job (-1), rmt_no_actor_id);
  EXPECT_EQ (rmt_actor_id_of_job (-5), rmt_no_actor_id);
}

// The queue dispatcher with the probe program as its simulator.
class probe_dispatcher : public queue_dispatcher
{
public:
  explicit probe_dispatcher (loop_kind_t kind, int32_t gui_window_timeout = 10, int32_t shutdown_grace_ms = -1)
    : queue_dispatcher (kind, QUEUE_JOB_PROBE_PATH, gui_window_timeout, shutdown_grace_ms)
  {
  }
};

// Asks the dispatcher to start a job and returns its answer (null and a
// test failure for an error answer).
std::unique_ptr<rmt_event_start_job_get_stdouterr> start_job (test_actor &client,
                                                              std::vector<std::string> task_params,
                                                              const std::string &model_path = "")
{
  rmt_event_start_job_get_stdouterr start;
  start.script_params.task_params = std::move (task_params);
  start.script_params.model_path = model_path;
  client.send (start, rmt_dispatcher_actor_id);
  return client.receive_as<rmt_event_start_job_get_stdouterr> ();
}

// The error code of a request to the dispatcher (0: answered).
int ask_dispatcher (test_actor &actor, rmt_event_t &request)
{
  actor.send (request, rmt_dispatcher_actor_id);
  return actor.next_error_code ();
}

void expect_notification (test_actor &actor, rmt_notification_type_t type, rmt_actor_id_t job_actor)
{
  auto notification = actor.receive_as<rmt_event_notification> ();
  ASSERT_NE (notification, nullptr);
  EXPECT_EQ (notification->notification, type);
  EXPECT_EQ (notification->peer_actor_id, job_actor);
}

// Stops the job and expects its answer.
void stop_job (test_actor &client, rmt_actor_id_t job_actor)
{
  rmt_event_stop stop;
  client.send (stop, job_actor);
  auto answer = client.receive_as<rmt_event_stop> ();
  ASSERT_NE (answer, nullptr);
  EXPECT_EQ (answer->peer_actor_id, job_actor);
}

// The updates that a listener gets after asking for them.
std::vector<qstat_update_t> fetch_updates (test_actor &listener, int32_t listening_request)
{
  rmt_event_get_dispatcher_updates ask;
  EXPECT_EQ (ask_dispatcher (listener, ask), 0);
  auto updates = listener.receive_as<rmt_event_qstat_listen> ();
  if (!updates)
    return {};
  EXPECT_EQ (updates->request_number, listening_request);
  return updates->qstat_updates;
}

rmt_actor_id_t main_window_id (test_actor &actor)
{
  rmt_event_get_main_window_actor_id query;
  actor.send (query, rmt_dispatcher_actor_id);
  auto answer = actor.receive_as<rmt_event_get_main_window_actor_id> ();
  return answer ? answer->actor_id : -100;
}

int32_t process_id_of (test_actor &actor, rmt_actor_id_t actor_id)
{
  rmt_event_external_get_gui_document_process_id query;
  query.requested_actor_id = actor_id;
  actor.send (query, rmt_dispatcher_actor_id);
  auto answer = actor.receive_as<rmt_event_external_get_gui_document_process_id> ();
  return answer ? answer->process_id : -100;
}

std::vector<int32_t> connected_jobs (test_actor &actor)
{
  rmt_event_get_calc_jobs query;
  actor.send (query, rmt_dispatcher_actor_id);
  auto answer = actor.receive_as<rmt_event_get_calc_jobs> ();
  return answer ? answer->calc_jobs : std::vector<int32_t> {-100};
}

class queue_manager_job : public testing::TestWithParam<loop_kind_t>
{
};

TEST_P (queue_manager_job, runs_from_start_to_stop_with_notifications_updates_and_files)
{
  probe_dispatcher dispatcher (GetParam ());
  const std::string model = dispatcher.folder.write ("case.data", "");
  auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
  rmt_event_qstat_listen listen;
  const int32_t listening = client->send (listen, rmt_dispatcher_actor_id);
  auto listening_answer = client->receive_as<rmt_event_qstat_listen> ();
  ASSERT_NE (listening_answer, nullptr);
  EXPECT_TRUE (listening_answer->qstat_updates.empty ());

  auto started = start_job (*client, {"--probe=register", "--gap-control"}, model);
  ASSERT_NE (started, nullptr);
  EXPECT_EQ (started->new_job_id, 0);
  const std::string stdout_path = started->new_job_stdout.c_str ();
  const std::string stderr_path = started->new_job_stderr.c_str ();
  EXPECT_EQ (stdout_path, dispatcher.folder / "RESULTS/case.job.log");
  EXPECT_EQ (stderr_path, dispatcher.folder / "RESULTS/case.job.err");

  // Job 0 registers as actor -2.
  expect_notification (*client, RMT_NOTIFICATION_TASK_STARTED, -2);
  EXPECT_EQ (connected_jobs (*client), (std::vector<int32_t> {0}));
  EXPECT_GT (process_id_of (*client, -2), 0);
  EXPECT_EQ (fetch_updates (*client, listening),
             (std::vector<qstat_update_t> {{qstat_update_type_t::NEW_JOB, 0}}));
  rmt_event_get_local_dispathcer_logs logs;
  client->send (logs, rmt_dispatcher_actor_id);
  auto logs_answer = client->receive_as<rmt_event_get_local_dispathcer_logs> ();
  ASSERT_NE (logs_answer, nullptr);
  EXPECT_EQ (logs_answer->log_file_paths, (std::vector<std::string> {dispatcher.log_path, stdout_path, stderr_path}));

  stop_job (*client, -2);
  expect_notification (*client, RMT_NOTIFICATION_TASK_ENDED, -2);
  EXPECT_EQ (fetch_updates (*client, listening),
             (std::vector<qstat_update_t> {{qstat_update_type_t::JOB_EXITED_QSTAT, 0}}));
  // Asking again without news gives no further answer.
  rmt_event_get_dispatcher_updates again;
  EXPECT_EQ (ask_dispatcher (*client, again), 0);
  client->expect_nothing_pending ();

  const bool tcp = GetParam () == loop_kind_t::tcp;
  const std::string dispatcher_options = "--queue-id=0 --dispatcher-task-port="
                                         + (tcp ? std::to_string (dispatcher.port) + " --dispatcher-ip=127.0.0.1"
                                                : "-1 --dispatcher-ip=" + dispatcher.pipe_name);
  const std::string command = "--probe=register --gap-control --no-gui " + dispatcher_options + " " + model;
  std::string expected_output;
  for (size_t begin = 0, end; begin <= command.size (); begin = end + 1)
    {
      end = std::min (command.find (' ', begin), command.size ());
      expected_output += "arg=" + command.substr (begin, end - begin) + "\n";
    }
  EXPECT_EQ (file_text (stdout_path), expected_output + "probe ended\n");
  EXPECT_EQ (file_text (stderr_path), "probe error stream\n");
  EXPECT_NE (dispatcher.log ().find ("Launching process with arguments of command line: '" + command
                                     + "' Stdout file: '" + stdout_path + "' Stderr file: '" + stderr_path + "'\n"),
             std::string::npos);
}

INSTANTIATE_TEST_SUITE_P (loops, queue_manager_job, testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                          loop_kind_name);

TEST (queue_manager, a_job_that_ends_before_registering_ends_for_its_clients)
{
  probe_dispatcher dispatcher (loop_kind_t::tcp);
  auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
  auto started = start_job (*client, {"--probe=exit"});
  ASSERT_NE (started, nullptr);
  expect_notification (*client, RMT_NOTIFICATION_TASK_ENDED, -2);
  // The next job gets the next id.
  started = start_job (*client, {"--probe=exit"});
  ASSERT_NE (started, nullptr);
  EXPECT_EQ (started->new_job_id, 1);
  expect_notification (*client, RMT_NOTIFICATION_TASK_ENDED, 1);
}

TEST (queue_manager, kill_ends_a_job_whether_its_connection_is_up_or_gone)
{
  probe_dispatcher dispatcher (loop_kind_t::tcp);
  auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
  for (const char *mode : {"--probe=linger", "--probe=drop"})
    {
      SCOPED_TRACE (mode);
      auto started = start_job (*client, {mode});
      ASSERT_NE (started, nullptr);
      const rmt_actor_id_t job_actor = rmt_actor_id_of_job (started->new_job_id);
      expect_notification (*client, RMT_NOTIFICATION_TASK_STARTED, job_actor);
      if (std::string (mode) == "--probe=drop")
        {
          EXPECT_TRUE (eventually ([&] { return connected_jobs (*client).empty (); }));
        }
      rmt_event_kill_job kill;
      kill.job_id_to_kill = started->new_job_id;
      EXPECT_EQ (ask_dispatcher (*client, kill), 0);
      expect_notification (*client, RMT_NOTIFICATION_TASK_ENDED, job_actor);
      EXPECT_EQ (file_text (started->new_job_stdout.c_str ()).find ("probe ended"), std::string::npos);
    }
  rmt_event_kill_job unknown;
  unknown.job_id_to_kill = 7;
  EXPECT_EQ (ask_dispatcher (*client, unknown), RMT_ERROR_NO_SUCH_TASK);
}

TEST (queue_manager, a_job_that_reconnects_is_followed_without_a_second_start)
{
  probe_dispatcher dispatcher (loop_kind_t::tcp);
  auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
  auto started = start_job (*client, {"--probe=reconnect"});
  ASSERT_NE (started, nullptr);
  expect_notification (*client, RMT_NOTIFICATION_TASK_STARTED, -2);
  EXPECT_TRUE (eventually ([&] { return dispatcher.log ().find ("Actor with job id 0 reconnected\n") != std::string::npos; }));
  stop_job (*client, -2);
  expect_notification (*client, RMT_NOTIFICATION_TASK_ENDED, -2);
}

TEST (queue_manager, start_job_answers_the_new_id_and_failed_starts_use_none)
{
  probe_dispatcher dispatcher (loop_kind_t::tcp);
  const std::string model = dispatcher.folder.write ("plain", "a file where a folder belongs") + "/case.data";
  auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
  rmt_event_start_job_get_stdouterr refused;
  refused.script_params.model_path = model;
  EXPECT_EQ (ask_dispatcher (*client, refused), RMT_ERROR_CANNOT_LAUNCH_PROCESS);

  rmt_event_start_job start;
  start.script_params.task_params = {"--probe=register"};
  client->send (start, rmt_dispatcher_actor_id);
  auto answer = client->receive_as<rmt_event_start_job> ();
  ASSERT_NE (answer, nullptr);
  EXPECT_EQ (answer->new_job_id, 0);
  expect_notification (*client, RMT_NOTIFICATION_TASK_STARTED, -2);
  stop_job (*client, -2);
  expect_notification (*client, RMT_NOTIFICATION_TASK_ENDED, -2);
}

TEST (queue_manager, refuses_what_a_local_queue_does_not_serve)
{
  probe_dispatcher dispatcher (loop_kind_t::tcp);
  auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
  rmt_event_get_queues queues;
  EXPECT_EQ (ask_dispatcher (*client, queues), RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE);
  rmt_event_get_dispatcher_updates not_listening;
  EXPECT_EQ (ask_dispatcher (*client, not_listening), RMT_ERROR_CUSTOM);
  EXPECT_NE (dispatcher.log ().find ("actor 'client on "), std::string::npos);
  rmt_event_external_get_gui_document_process_id unknown;
  unknown.requested_actor_id = 5;
  client->send (unknown, rmt_dispatcher_actor_id);
  rmt_event_p answer = client->receive_event ();
  auto *error = dynamic_cast<rmt_event_error *> (answer.get ());
  ASSERT_NE (error, nullptr);
  EXPECT_EQ (error->error.code, RMT_ERROR_CUSTOM);
  EXPECT_NE (std::string (error->error.description ()).find ("Cannot find specified process"), std::string::npos);
}

TEST (queue_manager, the_main_window_starts_gui_windows_that_answer_when_they_register)
{
  probe_dispatcher dispatcher (loop_kind_t::tcp);
  auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
  rmt_event_get_local_dispatcher_features features;
  client->send (features, rmt_dispatcher_actor_id);
  auto listed = client->receive_as<rmt_event_get_local_dispatcher_features> ();
  ASSERT_NE (listed, nullptr);
  EXPECT_TRUE (listed->features.empty ());
  // Without a main window nobody may ask for a GUI window.
  rmt_event_start_gui_window from_client;
  from_client.cmd_args = {"--probe=register"};
  EXPECT_EQ (ask_dispatcher (*client, from_client), RMT_ERROR_NOT_AUTHENTICATED);

  auto main_window = dispatcher.join (rmt_actor_type_t::MAIN_WINDOW);
  const rmt_actor_id_t main_window_actor = main_window->self_id ();
  EXPECT_EQ (main_window_id (*client), main_window_actor);
  client->send (features, rmt_dispatcher_actor_id);
  listed = client->receive_as<rmt_event_get_local_dispatcher_features> ();
  ASSERT_NE (listed, nullptr);
  EXPECT_EQ (listed->features, (std::vector<std::string> {"launching_job_via_remote_gui"}));
  EXPECT_EQ (ask_dispatcher (*client, from_client), RMT_ERROR_NOT_AUTHENTICATED);

  rmt_event_start_gui_window request;
  request.cmd_args = {"--probe=register"};
  const int32_t number = main_window->send (request, rmt_dispatcher_actor_id);
  auto window = main_window->receive_as<rmt_event_start_gui_window> ();
  ASSERT_NE (window, nullptr);
  EXPECT_EQ (window->request_number, number);
  EXPECT_EQ (window->new_actor_id, -2);
  expect_notification (*main_window, RMT_NOTIFICATION_TASK_STARTED, -2);
  expect_notification (*client, RMT_NOTIFICATION_TASK_STARTED, -2);
  EXPECT_GT (process_id_of (*main_window, -2), 0);
  EXPECT_NE (dispatcher.log ().find ("--probe=register --main-window-id=" + std::to_string (main_window_actor)
                                     + " --queue-id=0 "),
             std::string::npos);

  // A GUI window that ends is announced to the main window alone.
  stop_job (*main_window, -2);
  auto finished = main_window->receive_as<rmt_event_actor_finished> ();
  ASSERT_NE (finished, nullptr);
  EXPECT_EQ (finished->finished_actor_id, -2);
  expect_notification (*main_window, RMT_NOTIFICATION_TASK_ENDED, -2);
  client->expect_nothing_pending ();

  main_window.reset ();
  EXPECT_TRUE (eventually ([&] { return main_window_id (*client) == rmt_no_actor_id; }));
  client->send (features, rmt_dispatcher_actor_id);
  listed = client->receive_as<rmt_event_get_local_dispatcher_features> ();
  ASSERT_NE (listed, nullptr);
  EXPECT_TRUE (listed->features.empty ());
}

TEST (queue_manager, gui_windows_that_end_or_time_out_before_registering_fail)
{
  struct
  {
    int32_t gui_window_timeout;
    std::vector<std::string> arguments;
    // Kill the window's job before it registers.
    bool kill;
    const char *expected_start;
  } const cases[] = {
    {1, {"--probe=silent"}, false, "Gui window with id 0 failed to connect to main window within 1 seconds. "},
    {60,
     {"--probe=exit", "--probe-ms=100"},
     false,
     "Gui window with id 0 finished before connecting to main window, output is: "
     "'arg=--probe=exit\narg=--probe-ms=100\narg=--main-window-id="},
    {60, {"--probe=silent"}, true, "Gui window with id 0 finished before connecting to main window, output is: "},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.arguments[0]);
      probe_dispatcher dispatcher (loop_kind_t::tcp, c.gui_window_timeout);
      auto main_window = dispatcher.join (rmt_actor_type_t::MAIN_WINDOW);
      rmt_event_start_gui_window request;
      request.cmd_args = c.arguments;
      const int32_t number = main_window->send (request, rmt_dispatcher_actor_id);
      if (c.kill)
        {
          rmt_event_kill_job kill;
          kill.job_id_to_kill = 0;
          EXPECT_EQ (ask_dispatcher (*main_window, kill), 0);
        }
      rmt_event_p event = main_window->receive_event ();
      auto *error = dynamic_cast<rmt_event_error *> (event.get ());
      ASSERT_NE (error, nullptr);
      EXPECT_EQ (error->request_number, number);
      EXPECT_EQ (error->error.code, RMT_ERROR_CANNOT_LAUNCH_PROCESS);
      const std::string text = error->error.description ();
      EXPECT_EQ (text.rfind (c.expected_start, 0), 0u) << text;
      EXPECT_NE (dispatcher.log ().find (text), std::string::npos);
    }
}

TEST (queue_manager, a_second_main_window_is_refused_and_a_leaving_client_is_announced)
{
  probe_dispatcher dispatcher (loop_kind_t::tcp);
  auto main_window = dispatcher.join (rmt_actor_type_t::MAIN_WINDOW);
  auto second = dispatcher.join (rmt_actor_type_t::MAIN_WINDOW);
  EXPECT_NE (dispatcher.log ().find ("internal error: more than one main window tries to connect to dispatcher. "
                                     "Main window id: -4, another main window id: -5\n"),
             std::string::npos);
  EXPECT_EQ (main_window_id (*second), -4);
  rmt_event_start_gui_window request;
  EXPECT_EQ (ask_dispatcher (*second, request), RMT_ERROR_NOT_AUTHENTICATED);

  second.reset ();
  auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
  client.reset ();
  auto finished = main_window->receive_as<rmt_event_actor_finished> ();
  ASSERT_NE (finished, nullptr);
  EXPECT_EQ (finished->finished_actor_id, -6);
  expect_notification (*main_window, RMT_NOTIFICATION_TASK_ENDED, -6);
}

// Without a main window nobody is told that a client has gone, and nothing
// is logged about it but its leaving: a normal shutdown logs no error. The
// log's lines end where they should.
TEST (queue_manager, a_leaving_client_without_a_main_window_is_told_to_nobody)
{
  for (loop_kind_t kind : {loop_kind_t::tcp, loop_kind_t::local_socket})
    {
      probe_dispatcher dispatcher (kind);
      auto staying = dispatcher.join (rmt_actor_type_t::CLIENT);
      auto leaving = dispatcher.join (rmt_actor_type_t::CLIENT);
      leaving.reset ();
      ASSERT_TRUE (
        eventually ([&] { return dispatcher.log ().find ("connection with id 1 closed") != std::string::npos; }));
      // Answered after the turn that handled the close and sent what it queued.
      rmt_event_get_main_window_actor_id ask;
      EXPECT_EQ (ask_dispatcher (*staying, ask), 0);
      staying->expect_nothing_pending ();
      const std::string log = dispatcher.log ();
      EXPECT_EQ (log.find ("error"), std::string::npos) << log;
      std::istringstream lines (log);
      for (std::string line; std::getline (lines, line);)
        EXPECT_EQ (line.find ("dispatcher", 1 + line.find ("dispatcher")), std::string::npos) << line;
    }
}

TEST (queue_manager, destruction_gives_running_jobs_a_grace_period_then_ends_them)
{
  struct
  {
    std::vector<std::string> task_params;
    int32_t grace_ms;
    bool ends_by_itself;
  } const cases[] = {
    // Ends when its connection goes, well within the grace period.
    {{"--probe=register"}, 60000, true},
    // Runs on whatever happens: killed when the grace period is over.
    {{"--probe=linger", "--probe-ms=50000"}, 100, false},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.task_params[0]);
      probe_dispatcher dispatcher (loop_kind_t::tcp, 10, c.grace_ms);
      auto client = dispatcher.join (rmt_actor_type_t::CLIENT);
      auto started = start_job (*client, c.task_params);
      ASSERT_NE (started, nullptr);
      expect_notification (*client, RMT_NOTIFICATION_TASK_STARTED, -2);
      const pid_t pid = process_id_of (*client, -2);
      ASSERT_GT (pid, 0);

      dispatcher.shut_down ();
      EXPECT_EQ (file_text (started->new_job_stdout.c_str ()).find ("probe ended\n") != std::string::npos,
                 c.ends_by_itself);
      // Reaped: no such process any more.
      EXPECT_NE (::kill (pid, 0), 0);
    }
}

}
