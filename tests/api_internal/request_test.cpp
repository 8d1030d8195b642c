/*
 * Checks the client API's request objects against an in-process queue dispatcher reached over TCP.
 * SetUp connects one client, launch starts a single job from start parameters, and each test sends
 * events bound to Orvapi_request_t objects before probing test, wait, wait_any and wait_all. Every
 * output starts as unwritten, so a test can tell whether an answer was written into it or left
 * alone. TearDown stops a launched job and waits for it to end before disconnecting. Polling goes
 * through eventually, which gives up after watchdog.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "Orvapi.h"
#include "api/client/init_api_library.h"
#include "api/client/rmt_external_client.h"
#include "api/request/request_handle_access.h"
#include "api/start_params/start_params_record.h"
#include "events/dispatcher_job_events.h"
#include "events/job_control_events.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "support/guarded_output_array.h"
#include "support/queue_dispatcher.h"

using dispatcher_test::queue_dispatcher;

namespace
{

// Upper bound for every poll through eventually and for every future a test waits on, so a hang
// fails the test instead of blocking it.
constexpr auto watchdog = std::chrono::seconds (60);
// Marks an output no answer has written; it is negative, and the tests expect step counts above
// zero, so the two cannot be confused.
constexpr int32_t unwritten = -777;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, so callers
// that poll just see no match yet.
std::string file_text (const std::string &path)
{
  std::ifstream file (path, std::ios::binary);
  return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char> ());
}

// Checks the condition at least once, then every 5 ms; it returns false only when the condition
// still fails after the deadline has passed.
template <class Condition>
bool eventually (Condition condition)
{
  const auto deadline = std::chrono::steady_clock::now () + watchdog;
  while (!condition ())
    {
      if (std::chrono::steady_clock::now () > deadline)
        return false;
      std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
  return true;
}

// A client connected to an in-process dispatcher with the local queue
// manager, and one stand-in job launched from start parameters.
class requests : public testing::Test
{
protected:
  // The library must be initialised before the client exchanges anything; a failed connect aborts
  // the test before its body runs.
  void SetUp () override
  {
    init_api_library ();
    rmt_manager_config_t config;
    config.host = "127.0.0.1";
    config.port = dispatcher.port;
    client.set_config (config);
    ASSERT_TRUE (client.connect_to_dispatcher (nullptr).ok ());
  }
  void TearDown () override
  {
    // Only a test that launched a job has one to stop; job stays -1 otherwise.
    if (job >= 0)
      {
        rmt_event_p stop = std::make_unique<rmt_event_stop> ();
        rmt_actor_id_t peer = rmt_actor_id_of_job (job);
        // The stop is sent with no request handle and the 20000 limit, and the job's end is then
        // awaited so the dispatcher is not torn down with a live job.
        EXPECT_TRUE (client.send_event (peer, stop, nullptr, true, 20000).ok ());
        EXPECT_TRUE (client.get_job_tracker ().wait_job_ended (job, client.get_job_tracker ().mark ()).ok ());
      }
    client.disconnect ();
  }

  // Launches the job with the record's command line; its output file's path
  // goes to stdout_path.
  void launch (const start_params_record_t &record)
  {
    // The start answer writes the new job's id and its output path through the two pointers below;
    // the ASSERT_GE right after the send relies on them being filled when send_event returns.
    auto start = std::make_unique<rmt_event_start_job_get_stdouterr> ();
    start->script_params = record.make_rmt_start_params ();
    int32_t job_id = -1;
    orvn_string out;
    start->new_job_id_out = &job_id;
    start->new_job_stdout_out = &out;
    rmt_event_p event = std::move (start);
    rmt_actor_id_t peer = rmt_dispatcher_actor_id;
    ASSERT_TRUE (client.send_event (peer, event, nullptr, true, 60000).ok ());
    ASSERT_GE (job_id, 0);
    job = job_id;
    stdout_path = out.c_str ();
    // The tracker's mark is taken here, after the send; the test needs the job running before any
    // event is addressed to it.
    ASSERT_TRUE (client.get_job_tracker ().wait_job_started (job, client.get_job_tracker ().mark ()).ok ());
  }

  void launch_default ()
  {
    start_params_record_t record;
    record.model_path = model;
    launch (record);
  }

  // Sends "total steps" to the job through the request.
  rmt_error_t ask_total_steps (Orvapi_request_t &request, int32_t &out)
  {
    // Sent with a request handle and no time limit, so the call returns at once; out must outlive
    // the request, because its value is written only when the request is waited on.
    auto ask = std::make_unique<rmt_event_total_steps> ();
    ask->total_steps_out = &out;
    rmt_event_p event = std::move (ask);
    rmt_actor_id_t peer = rmt_actor_id_of_job (job);
    return client.send_event (peer, event, request_handle_of (&request), true, -1);
  }

  bool arrived (Orvapi_request_t &request)
  {
    // test reports 1 once an answer is stored and not yet applied, and 0 after it has been
    // applied; a failing test call counts as not arrived.
    int answered = 0;
    return request.test (answered).ok () && answered == 1;
  }

  // Declared first so that model and client can use the dispatcher's folder and port; members are
  // destroyed in reverse order, so the client goes before the dispatcher.
  queue_dispatcher dispatcher {dispatcher_test::loop_kind_t::tcp, STAND_IN_CONSOLE_PATH};
  // The example model is copied into the dispatcher's folder, and launches use that copy.
  std::string model = dispatcher.folder.write ("case.data", file_text (STAND_IN_EXAMPLES "/black_oil.data"));
  rmt_external_client_t client {rmt_actor_type_t::EXTERNAL_CLIENT,
                                std::make_unique<rmt_external_client_event_separator_t> (), nullptr, nullptr};
  int32_t job = -1;
  std::string stdout_path;
};

} // namespace

TEST_F (requests, the_job_receives_the_command_line_of_its_start_parameters)
{
  start_params_record_t record;
  record.model_path = model;
  record.gap_control = true;
  record.additional_params = {"--first", "--input=e1"};
  launch (record);
  // The job writes its output asynchronously, hence the polling. The additional parameters come
  // first and --gap-control after them, followed by the --no-gui and --queue-id=0 the job also
  // receives; on failure the file's text is printed.
  EXPECT_TRUE (eventually ([&] {
    return file_text (stdout_path).find ("command line: --first --input=e1 --gap-control --no-gui --queue-id=0 ")
           != std::string::npos;
  })) << file_text (stdout_path);
}

TEST_F (requests, test_writes_nothing_and_wait_any_takes_the_lowest_index)
{
  launch_default ();
  Orvapi_request_t first, second, third;
  int32_t out[3] = {unwritten, unwritten, unwritten};
  ASSERT_TRUE (ask_total_steps (first, out[0]).ok ());
  ASSERT_TRUE (ask_total_steps (second, out[1]).ok ());
  ASSERT_TRUE (ask_total_steps (third, out[2]).ok ());
  // All three answers have arrived, yet out[0] is still unwritten: test only reports an answer and
  // never applies it.
  ASSERT_TRUE (eventually ([&] { return arrived (first) && arrived (second) && arrived (third); }));
  EXPECT_EQ (out[0], unwritten);

  // The array order is reversed on purpose: index 0 holds third, so getting index 0 shows that
  // wait_any takes the lowest arrived slot and applies only that request's output.
  Orvapi_request_t *all[] = {&third, &second, &first};
  int index = -1;
  ASSERT_TRUE (Orvapi_request_t::wait_any (all, 3, index).ok ());
  EXPECT_EQ (index, 0);
  EXPECT_GT (out[2], 0);
  EXPECT_EQ (out[1], unwritten);
  EXPECT_EQ (out[0], unwritten);
  // The others stay stored for later waits.
  EXPECT_TRUE (arrived (second));
  EXPECT_TRUE (arrived (first));
  // A plain wait applies the stored answer of another request; every request gets the same step
  // count.
  ASSERT_TRUE (second.wait ().ok ());
  EXPECT_EQ (out[1], out[2]);
  Orvapi_request_t *rest[] = {&first};
  ASSERT_TRUE (Orvapi_request_t::wait_any (rest, 1, index).ok ());
  EXPECT_EQ (out[0], out[2]);
}

TEST_F (requests, wait_all_reports_an_idle_request_in_its_slot_only)
{
  launch_default ();
  Orvapi_request_t first, idle, third;
  int32_t out[2] = {unwritten, unwritten};
  ASSERT_TRUE (ask_total_steps (first, out[0]).ok ());
  ASSERT_TRUE (ask_total_steps (third, out[1]).ok ());
  // idle was never sent, so wait_all can only fail for it.
  Orvapi_request_t *all[] = {&first, &idle, &third};
  Orvapi_error_t errors[3];
  // The overall result carries the idle slot's error, while the two sent requests still get their
  // answers applied and their slots report 0.
  EXPECT_EQ (Orvapi_request_t::wait_all (all, 3, errors).id (), RMT_ERROR_WRONG_REQUEST);
  EXPECT_EQ (errors[0].id (), 0);
  EXPECT_EQ (errors[1].id (), RMT_ERROR_WRONG_REQUEST);
  EXPECT_EQ (errors[2].id (), 0);
  EXPECT_GT (out[0], 0);
  EXPECT_EQ (out[0], out[1]);
}

TEST_F (requests, waiting_on_an_applied_request_returns_at_once)
{
  launch_default ();
  Orvapi_request_t request;
  int32_t out = unwritten;
  ASSERT_TRUE (ask_total_steps (request, out).ok ());
  ASSERT_TRUE (request.wait ().ok ());
  const int32_t applied = out;
  out = unwritten;
  // The repeated waits run on another thread so that a wait which blocks shows up as a timeout of
  // the future rather than a stuck test.
  auto again = std::async (std::launch::async, [&] {
    Orvapi_request_t *one[] = {&request};
    int index = -1;
    Orvapi_error_t errors[1];
    return std::vector<int> {request.wait ().id (), Orvapi_request_t::wait_any (one, 1, index).id (),
                             Orvapi_request_t::wait_all (one, 1, errors).id ()};
  });
  ASSERT_EQ (again.wait_for (watchdog), std::future_status::ready);
  EXPECT_EQ (again.get (), (std::vector<int> {RMT_ERROR_WRONG_REQUEST, RMT_ERROR_WRONG_REQUEST,
                                              RMT_ERROR_WRONG_REQUEST}));
  // None of the three calls writes the output again after it was reset to unwritten.
  EXPECT_EQ (out, unwritten);
  EXPECT_GT (applied, 0);
  int answered = 5;
  ASSERT_TRUE (request.test (answered).ok ());
  EXPECT_EQ (answered, 0);
}

TEST_F (requests, reuse_cancels_the_earlier_exchange)
{
  launch_default ();
  Orvapi_request_t request;
  int32_t earlier = unwritten, later = unwritten;
  ASSERT_TRUE (ask_total_steps (request, earlier).ok ());
  // The number is read between the two sends, so it belongs to the first exchange.
  const int32_t earlier_number = request_handle_of (&request)->request_number;
  // Sending again through the same request replaces the first exchange: only later is written when
  // the request is waited on.
  ASSERT_TRUE (ask_total_steps (request, later).ok ());
  ASSERT_TRUE (request.wait ().ok ());
  EXPECT_GT (later, 0);
  EXPECT_EQ (earlier, unwritten);
  // The earlier answer is dropped on arrival: nothing of it stays.
  EXPECT_TRUE (eventually ([&] { return !client.get_answer_handler ().is_number_in_use (earlier_number); }));
  EXPECT_EQ (earlier, unwritten);
}

TEST_F (requests, a_request_destroyed_before_its_answer_leaves_the_outputs_alone)
{
  launch_default ();
  output_guard::guarded_output_array<Orvapi_string> names;
  {
    Orvapi_request_t request;
    auto ask = std::make_unique<rmt_event_get_objects_names> ();
    ask->object_names_out = names.bind (2);
    rmt_event_p event = std::move (ask);
    rmt_actor_id_t peer = rmt_actor_id_of_job (job);
    ASSERT_TRUE (client.send_event (peer, event, request_handle_of (&request), true, -1).ok ());
  }
  // A later exchange with the job: the earlier answer came before it.
  Orvapi_request_t later;
  int32_t steps = unwritten;
  ASSERT_TRUE (ask_total_steps (later, steps).ok ());
  ASSERT_TRUE (later.wait ().ok ());
  // Every cell still holds its marker and the guards around the array are intact, so the dropped
  // answer wrote nothing into or beyond the bound cells.
  for (size_t i = 0; i < names.capacity; ++i)
    EXPECT_TRUE (output_guard::is_marker (names.cells[i]));
  EXPECT_TRUE (names.guards_intact ());
}

TEST_F (requests, requests_that_outlive_their_client_report_11)
{
  launch_default ();
  // A second client owns these requests, so destroying it leaves the fixture's client and job
  // untouched.
  auto other = std::make_unique<rmt_external_client_t> (
    rmt_actor_type_t::EXTERNAL_CLIENT, std::make_unique<rmt_external_client_event_separator_t> (), nullptr, nullptr);
  rmt_manager_config_t config;
  config.host = "127.0.0.1";
  config.port = dispatcher.port;
  other->set_config (config);
  ASSERT_TRUE (other->connect_to_dispatcher (nullptr).ok ());

  auto answered = std::make_unique<Orvapi_request_t> ();
  auto waited = std::make_unique<Orvapi_request_t> ();
  int32_t out[2] = {unwritten, unwritten};
  for (int i = 0; i < 2; ++i)
    {
      auto ask = std::make_unique<rmt_event_total_steps> ();
      ask->total_steps_out = &out[i];
      rmt_event_p event = std::move (ask);
      rmt_actor_id_t peer = rmt_actor_id_of_job (job);
      ASSERT_TRUE (other->send_event (peer, event, request_handle_of (i == 0 ? answered.get () : waited.get ()), true, -1)
                     .ok ());
    }
  // Only answered is sure to have its answer stored before the client goes; waited may or may not.
  ASSERT_TRUE (eventually ([&] { return arrived (*answered); }));
  other->disconnect ();
  other.reset ();

  // Seeded with 3, which test never reports, to show that the failing call leaves the flag
  // unwritten.
  int flag = 3;
  EXPECT_EQ (answered->test (flag).id (), RMT_ERROR_WRONG_REQUEST);
  EXPECT_EQ (flag, 3);
  EXPECT_EQ (answered->wait ().id (), RMT_ERROR_WRONG_REQUEST);
  Orvapi_request_t *both[] = {waited.get (), answered.get ()};
  int index = -1;
  EXPECT_EQ (Orvapi_request_t::wait_any (both, 2, index).id (), RMT_ERROR_WRONG_REQUEST);
  // The requests can still be destroyed after their client, and their outputs stay unwritten.
  answered.reset ();
  waited.reset ();
  EXPECT_EQ (out[0], unwritten);
  EXPECT_EQ (out[1], unwritten);
}
