#include <gtest/gtest.h>

#include "events/gui_ext_api_events.h"
#include "events/ipr_events.h"
#include "events/well_control_events.h"
#include "events/well_query_events.h"
#include "protocol/connection/protocol_versions.h"
#include "stand_in/command_line.h"
#include "stand_in_process_support.h"

using namespace stand_in_test;

namespace
{

// Each test gets a new dispatcher, built from the loop kind that the instantiation below supplies.
class stand_in_job : public testing::TestWithParam<loop_kind_t>
{
protected:
  // GetParam is already valid while the fixture is being constructed, so the dispatcher can use
  // the loop kind as a default member initializer.
  running_dispatcher dispatcher {GetParam ()};

  // The child process registers on its own schedule, so the dispatcher's id list is polled through
  // eventually instead of read once; the result is false if eventually gives up before the id
  // appears.
  bool registered (rmt_actor_id_t actor_id)
  {
    return eventually ([&] {
      std::vector<rmt_actor_id_t> ids = dispatcher.engine->registered_ids ();
      return std::find (ids.begin (), ids.end (), actor_id) != ids.end ();
    });
  }
};

// loop_kind_name turns each loop kind into the suffix of the generated test names, so a failure
// shows which transport it ran on.
INSTANTIATE_TEST_SUITE_P (loops, stand_in_job, testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                          loop_kind_name);

TEST_P (stand_in_job, registers_with_its_queue_id_runs_to_a_date_step_by_step_and_ends_after_stop)
{
  // Queue id 0; the dispatcher folder and options come from job_arguments, and the model path is
  // the last argument.
  std::vector<std::string> arguments = job_arguments (dispatcher, 0, example ("black_oil.data"));
  stand_in_process job (dispatcher.folder, STAND_IN_CONSOLE_PATH, arguments);
  // Job 0 is actor -2.
  ASSERT_TRUE (registered (-2)) << job.output () << job.errors ();
  // The job echoes its whole command line followed by a newline. Matching the exact joined text
  // shows that every argument reached it unchanged and in order.
  EXPECT_NE (job.output ().find ("command line: " + join_arguments (arguments) + "\n"), std::string::npos)
    << job.output ();

  // The client connects only after the job has registered, so it misses the opening change of
  // state; the count checked further down covers only the run's changes.
  test_client client (dispatcher.connect_patient ());
  EXPECT_TRUE (client.reaches_state (-2, ORVN_STATE_PAUSED));
  rmt_event_total_steps total;
  auto steps = client.ask (total, -2);
  ASSERT_NE (steps, nullptr);
  // More than three steps are needed so that the date three steps on still lies inside the run.
  ASSERT_GT (steps->total_steps, 3);

  // The date three steps on.
  rmt_event_get_time_moment start;
  auto start_date = client.ask (start, -2);
  ASSERT_NE (start_date, nullptr);
  rmt_event_run_to_date run;
  // date_after_steps works out, from the model file, the date reached three steps after the start
  // date that the job reported; the job must pause exactly at step 3.
  run.date.record () = date_after_steps (example ("black_oil.data"), start_date->tm.record (), 3);
  ASSERT_NE (client.ask (run, -2), nullptr);
  EXPECT_TRUE (client.reaches_state (-2, ORVN_STATE_PAUSED));
  EXPECT_EQ (client.current_step (-2), 3);
  rmt_event_get_time_moment now;
  // Unlike the first time question, this one names the current simulation date, which has to equal
  // the requested date to the second.
  now.request_type = ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE;
  auto now_date = client.ask (now, -2);
  ASSERT_NE (now_date, nullptr);
  EXPECT_EQ (seconds_between (now_date->tm.record (), run.date.record ()), 0);
  // Every change of state was announced; the client, which came after the
  // opening, saw the run's two.
  EXPECT_TRUE (eventually ([&] {
    client.state_of (-2);
    // The run gives two notifications, CALCULATING and then PAUSED, so two or more must have
    // reached the client.
    return client.status_changes >= 2;
  })) << client.status_changes;
  std::string log = job.output ();
  std::size_t at = 0;
  // Each search starts where the previous state was found, so the four states must appear in the
  // log in this order; a state that is logged out of order fails the test.
  for (const char *state : {"OPENING", "PAUSED at step 0", "CALCULATING at step 0", "PAUSED at step 3"})
    {
      at = log.find (std::string ("state ORVN_STATE_") + state, at);
      ASSERT_NE (at, std::string::npos) << state << " in " << log;
    }

  // The past cannot be run to.
  run.date = start_date->tm;
  // The job now stands at step 3, so the start date lies behind it.
  EXPECT_EQ (client.error_of (run, -2), RMT_ERROR_CANNOT_RUN_TO_PAST);

  rmt_event_stop stop;
  ASSERT_NE (client.ask (stop, -2), nullptr);
  // A clean stop ends the job with exit code 0, and the dispatcher then records its connection as
  // gone.
  EXPECT_EQ (job.wait_exit (), 0);
  EXPECT_TRUE (eventually ([&] { return !dispatcher.engine->disconnected_ids ().empty (); }));
}

TEST_P (stand_in_job, runs_to_the_end_and_answers_well_data_between_steps)
{
  // Queue id 7 registers as actor 7, unlike job 0 above.
  stand_in_process job (dispatcher.folder, STAND_IN_CONSOLE_PATH, job_arguments (dispatcher, 7, example ("black_oil.data")));
  ASSERT_TRUE (registered (7)) << job.output () << job.errors ();
  test_client client (dispatcher.connect_patient ());

  rmt_event_get_objects_count count;
  auto wells = client.ask (count, 7);
  ASSERT_NE (wells, nullptr);
  ASSERT_GT (wells->objects_count, 0);

  // Shut every well, then run to the end: nothing flows.
  rmt_event_set_new_well_statuses shut;
  // Well ids run from 0 to objects_count - 1; the two vectors are parallel, with one SHUT status
  // for each id.
  for (int32_t i = 0; i < wells->objects_count; ++i)
    {
      shut.well_ids.push_back (i);
      shut.new_well_statuses.push_back (ORVN_WELL_STATUS__SHUT);
    }
  ASSERT_NE (client.ask (shut, 7), nullptr);
  rmt_event_run_to_date run;
  // end_date asks the job for its last date. Reaching CALCULATED rather than PAUSED shows that the
  // run used up every step.
  run.date = client.end_date (7);
  ASSERT_NE (client.ask (run, 7), nullptr);
  EXPECT_TRUE (client.reaches_state (7, ORVN_STATE_CALCULATED));

  rmt_event_get_well_statuses statuses;
  statuses.well_ids = {0};
  auto status = client.ask (statuses, 7);
  ASSERT_NE (status, nullptr);
  EXPECT_EQ (status->well_statues, (std::vector<orvn_api_well_status_t> {ORVN_WELL_STATUS__SHUT}));
  rmt_event_get_well_params_by_mnemonics totals;
  totals.well_ids = {0};
  // WOPT for well 0 is expected to be exactly 0, because the well was shut before its first step
  // ran.
  totals.params_to_ask = {orvn_string ("WOPT")};
  auto total = client.ask (totals, 7);
  ASSERT_NE (total, nullptr);
  EXPECT_EQ (total->param_values, (std::vector<double> {0.0}));

  // A well that does not exist, and a run past the last step.
  statuses.well_ids = {wells->objects_count};
  EXPECT_EQ (client.error_of (statuses, 7), RMT_ERROR_WRONG_WELL_ID);
  // run still targets the end date, which the job has already reached, so it asks for a step
  // beyond the last one.
  EXPECT_EQ (client.error_of (run, 7), RMT_ERROR_CANNOT_RUN_BEYOND_LAST_TIMESTEP);

  rmt_event_stop stop;
  ASSERT_NE (client.ask (stop, 7), nullptr);
  EXPECT_EQ (job.wait_exit (), 0);
}

TEST_P (stand_in_job, gui_window_registers_as_document_with_its_queue_id_and_ends_when_closed)
{
  // The window gets main-window id -3 and queue id 9, then the dispatcher's own options, and the
  // model path last.
  std::vector<std::string> arguments {"--main-window-id=-3", "--queue-id=9"};
  for (std::string option : dispatcher_options (dispatcher))
    arguments.push_back (option);
  arguments.push_back (example ("thermal_compositional.data"));
  stand_in_process window (dispatcher.folder, STAND_IN_GUI_PATH, arguments);
  ASSERT_TRUE (registered (9)) << window.output () << window.errors ();
  // The window reports that it registered as a document, not as a main window, under its queue id.
  EXPECT_TRUE (window.output_eventually_has ("registered as document 9"));

  test_client client (dispatcher.connect_patient ());
  EXPECT_TRUE (client.reaches_state (9, ORVN_STATE_PAUSED));
  rmt_event_external_run run;
  ASSERT_NE (client.ask (run, 9), nullptr);
  rmt_event_external_pause pause;
  ASSERT_NE (client.ask (pause, 9), nullptr);
  orvn_state_t paused = client.state_of (9);
  // A pause may arrive after a short model has already run to its end, so either PAUSED or
  // CALCULATED is accepted.
  EXPECT_TRUE (paused == ORVN_STATE_PAUSED || paused == ORVN_STATE_CALCULATED) << paused;
  rmt_event_external_ask_to_close close;
  // Asking the window to close ends its process with exit code 0.
  ASSERT_NE (client.ask (close, 9), nullptr);
  EXPECT_EQ (window.wait_exit (), 0);
}

// A console job that misbehaves as its environment switch says.
class stand_in_fault : public testing::Test
{
protected:
  // The fault tests only need one transport, so they use TCP alone.
  running_dispatcher dispatcher {loop_kind_t::tcp};

  // Sets only the fault switch; the job registers under queue id 4 unless the test gives another
  // id.
  std::unique_ptr<stand_in_process> start_job (const std::string &fault, int32_t queue_id = 4)
  {
    return start_job_with ({"ORVANE_STAND_IN_FAULT=" + fault}, queue_id);
  }

  // Each environment entry is a NAME=value string given to the child; the model defaults to
  // black_oil.data.
  std::unique_ptr<stand_in_process> start_job_with (const std::vector<std::string> &environment, int32_t queue_id,
                                                    const std::string &model = "black_oil.data")
  {
    return std::make_unique<stand_in_process> (dispatcher.folder, STAND_IN_CONSOLE_PATH,
                                               job_arguments (dispatcher, queue_id, example (model)), environment);
  }
};

TEST_F (stand_in_fault, exit_before_registering_or_never_registering_leaves_the_dispatcher_without_the_job)
{
  auto quitter = start_job ("exit_before_register");
  // A job that quits before registering ends with exit code 3.
  EXPECT_EQ (quitter->wait_exit (), 3);

  auto silent = start_job ("never_register");
  // Waiting for the job's own message shows it is running but unregistered before it is killed;
  // after both jobs, the dispatcher must list no registered ids.
  ASSERT_TRUE (silent->output_eventually_has ("never registering"));
  terminate_process (&silent->holder);
  EXPECT_EQ (silent->wait_exit (), terminated_exit_code);
  EXPECT_TRUE (dispatcher.engine->registered_ids ().empty ());
}

TEST_F (stand_in_fault, refused_version_check_and_death_in_the_middle_of_a_run)
{
  auto refusing = start_job ("refuse_version_check");
  // The refusing job still registers; only its answer to the version check is affected.
  ASSERT_TRUE (eventually ([&] { return dispatcher.engine->registered_ids ().size () == 1; })) << refusing->errors ();
  test_client client (dispatcher.connect_patient ());
  rmt_event_check_api_version check;
  check.cur_api_version = rmt_api_version ();
  // The required minimum is 0.3, which a correct job would accept, so a result of 0 comes from the
  // fault alone.
  check.min_api_version = Orvapi_version_t (0, 3);
  auto refused = client.ask (check, 4);
  ASSERT_NE (refused, nullptr);
  // A refusal is an answer with result 0, not an error, so ask still returns a non-null reply.
  EXPECT_EQ (refused->result, 0);
  rmt_event_stop stop;
  ASSERT_NE (client.ask (stop, 4), nullptr);
  EXPECT_EQ (refusing->wait_exit (), 0);

  auto dying = start_job ("die_in_run", 5);
  // The count also includes the registrations made before this job, so three entries are taken as
  // the dying job's arrival.
  ASSERT_TRUE (eventually ([&] { return dispatcher.engine->registered_ids ().size () == 3; }));
  rmt_event_run_to_date run;
  run.date = client.end_date (5);
  ASSERT_NE (client.ask (run, 5), nullptr);
  int32_t code = dying->wait_exit ();
  // The exit code must be a real non-zero one, not still_active_exit_code, and the output shows
  // the job started stepping before it died.
  EXPECT_NE (code, 0);
  EXPECT_NE (code, still_active_exit_code);
  EXPECT_NE (dying->output ().find ("step 1 of"), std::string::npos);
  // Both the stopped job and the dying one must show up as disconnected.
  EXPECT_TRUE (eventually ([&] { return dispatcher.engine->disconnected_ids ().size () >= 2; }));
}

TEST_F (stand_in_fault, an_older_api_version_is_reported_and_what_it_lacks_refused)
{
  // The job plays API version 0.8, fails its first API version question and loads the
  // compositional model under queue id 6.
  auto old_job = start_job_with ({"ORVANE_STAND_IN_API_VERSION=0.8", "ORVANE_STAND_IN_FAULT=fail_first_api_version"},
                                 6, "compositional.data");
  ASSERT_TRUE (eventually ([&] { return dispatcher.engine->registered_ids ().size () == 1; })) << old_job->errors ();
  test_client client (dispatcher.connect_patient ());
  // The first question fails, a second one is answered.
  rmt_event_api_version version;
  // The same request is sent twice: the first time it fails with
  // RMT_ERROR_UNAVAILABLE_BEFORE_OPEN, and the second time it is answered with the version from
  // the switch.
  EXPECT_EQ (client.error_of (version, 6), RMT_ERROR_UNAVAILABLE_BEFORE_OPEN);
  auto versioned = client.ask (version, 6);
  ASSERT_NE (versioned, nullptr);
  EXPECT_TRUE (versioned->version == Orvapi_version_t (0, 8));

  // It accepts senders that require at most 0.8.
  rmt_event_check_api_version check;
  check.cur_api_version = rmt_api_version ();
  check.min_api_version = Orvapi_version_t (0, 8);
  auto accepted = client.ask (check, 6);
  ASSERT_NE (accepted, nullptr);
  EXPECT_EQ (accepted->result, 1);
  // 0.9 is above the job's 0.8, so a sender that requires it is refused with result 0.
  check.min_api_version = Orvapi_version_t (0, 9);
  auto refused = client.ask (check, 6);
  ASSERT_NE (refused, nullptr);
  EXPECT_EQ (refused->result, 0);

  // The maximal rates it knows; their densities and composition it does not.
  rmt_event_get_max_rates rates;
  rates.well_ids = {0};
  rates.phases = {ORVN_API_PHASE__GAS};
  // Maximal rates exist in 0.8, while their densities and composition are known only from 0.9 on,
  // so those two requests fail as unsupported events.
  EXPECT_NE (client.ask (rates, 6), nullptr);
  rmt_event_get_sc_densities_of_max_rates densities;
  densities.well_ids = {0};
  densities.phases = {ORVN_API_PHASE__GAS};
  EXPECT_EQ (client.error_of (densities, 6), RMT_ERROR_UNSUPPORTED_EVENT);
  rmt_event_get_composition_of_max_rates composition;
  composition.well_ids = {0};
  composition.phases = {ORVN_API_PHASE__GAS};
  EXPECT_EQ (client.error_of (composition, 6), RMT_ERROR_UNSUPPORTED_EVENT);
  // The job's log records the unsupported request together with the text of its answer.
  EXPECT_TRUE (old_job->output_eventually_has ("request 105 answered: Event is not supported"));
  rmt_event_stop stop;
  ASSERT_NE (client.ask (stop, 6), nullptr);
  EXPECT_EQ (old_job->wait_exit (), 0);

  // A version it cannot play ends it before it registers.
  auto wrong = start_job_with ({"ORVANE_STAND_IN_API_VERSION=1.0"}, 7);
  // 1.0 lies outside 0.3 to 0.9, so the job exits with code 1 before registering, and the error
  // quotes the value.
  EXPECT_EQ (wrong->wait_exit (), 1);
  EXPECT_NE (wrong->errors ().find ("ORVANE_STAND_IN_API_VERSION must be a version from 0.3 to 0.9: '1.0'"),
             std::string::npos)
    << wrong->errors ();
  // What it says goes to the client's terminal or into a launch error's
  // text: the value's control bytes are escaped there.
  auto garbled = start_job_with ({"ORVANE_STAND_IN_FAULT=die\x1b[2J\x07"}, 8);
  EXPECT_EQ (garbled->wait_exit (), 1);
  // The whole error stream is compared, including its final newline, so the job writes nothing
  // else there.
  EXPECT_EQ (garbled->errors (), "unknown ORVANE_STAND_IN_FAULT: 'die\\x1B[2J\\x07'\n");
}

// The main window started with the single option the client gives it.
class stand_in_main_window : public testing::Test
{
protected:
  // Members are initialized in declaration order, so the dispatcher already exists when window
  // reads its folder and port.
  running_dispatcher dispatcher {loop_kind_t::tcp};
  stand_in_process window {dispatcher.folder, STAND_IN_GUI_PATH,
                           std::vector<std::string> {"--dispatcher-task-port=" + std::to_string (dispatcher.port)}};

  // An assertion that fails in SetUp stops the test before its body, so no test runs without a
  // main-window actor.
  void SetUp () override
  {
    ASSERT_TRUE (eventually ([&] { return dispatcher.engine->main_window_actor_id () != rmt_no_actor_id; }))
      << window.output () << window.errors ();
  }
};

TEST_F (stand_in_main_window, checks_versions_from_0_8_on_and_ends_with_its_connection)
{
  test_client client (dispatcher.connect_patient ());
  // Each case gives the sender's version, the minimum it requires, and the expected result, 1 for
  // accepted and 0 for refused.
  struct
  {
    Orvapi_version_t sender;
    Orvapi_version_t required;
    int32_t result;
  } cases[] = {
    {Orvapi_version_t (0, 8), Orvapi_version_t (0, 3), 1},
    {rmt_api_version (), rmt_api_version (), 1},
    {Orvapi_version_t (0, 7), Orvapi_version_t (0, 3), 0},
    {rmt_api_version (), Orvapi_version_t (9, 0), 0},
  };
  for (const auto &one : cases)
    {
      rmt_event_check_api_version check;
      check.cur_api_version = one.sender;
      check.min_api_version = one.required;
      auto answer = client.ask (check, rmt_main_window_actor_id);
      ASSERT_NE (answer, nullptr);
      EXPECT_EQ (answer->result, one.result) << one.sender.major_version () << "." << one.sender.minor_version ();
    }

  // The window ends with its connection.
  dispatcher.stop ();
  EXPECT_EQ (window.wait_exit (), 0);
}

TEST_F (stand_in_main_window, opens_a_document_that_runs_pauses_and_closes)
{
  test_client client (dispatcher.connect_patient ());
  rmt_event_external_start_graphical_document start;
  start.start_params.model_path = example ("compositional.data");
  // The main window answers with the new document's actor id, which must lie below the main
  // window's own id.
  auto started = client.ask (start, rmt_main_window_actor_id);
  ASSERT_NE (started, nullptr);
  rmt_actor_id_t document = started->new_actor_id;
  EXPECT_LT (document, rmt_main_window_actor_id);
  EXPECT_TRUE (client.reaches_state (document, ORVN_STATE_PAUSED));

  rmt_event_api_version version;
  auto versioned = client.ask (version, document);
  ASSERT_NE (versioned, nullptr);
  // The document reports the library's current API version, not an older one.
  EXPECT_TRUE (versioned->version == rmt_api_version ());

  rmt_event_external_run run;
  ASSERT_NE (client.ask (run, document), nullptr);
  EXPECT_TRUE (client.reaches_state (document, ORVN_STATE_CALCULATED));
  rmt_event_external_pause pause;
  ASSERT_NE (client.ask (pause, document), nullptr);

  // expect_document_closes closes the document and checks that it is gone.
  expect_document_closes (client, document);

  // A model that cannot be read opens nothing.
  start.start_params.model_path = dispatcher.folder / "missing.data";
  EXPECT_EQ (client.error_of (start, rmt_main_window_actor_id), RMT_ERROR_FAILED_TO_INITIALIZE_MODEL);
}

}
