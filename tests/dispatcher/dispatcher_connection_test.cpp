/*
 * Runs a dispatcher over TCP and over a local socket, with the library's own connections as a job
 * serving id 12 and as a client. SetUp connects both, has the job announce its start, and waits
 * until the client has seen it. The two tests then check that a client request reaches the job and
 * its answer comes back, and that a client waiting on a job whose connection goes away gets
 * connection lost.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "dispatcher_test_support.h"
#include "events/job_control_events.h"
#include "protocol/connection_test_support.h"
#include "protocol/transport/network_init.h"
#include "protocol/connection/rmt_connection.h"

using namespace dispatcher_test;

namespace
{

// Bound in milliseconds (20 s) on each send to the job and on each handle wait, so a hung test
// fails instead of blocking.
constexpr int32_t long_wait_ms = 20000;

// A job's side: answers "objects count" with 7, unless told to hold the
// requests it gets.
class job_server final : public rmt_request_handler_t
{
public:
  std::atomic<bool> hold {false};

  job_server () { role_mask = rmt_role_bits ({9}); }

  void on_request_queued () override
  {
    // While hold is set nothing is taken, so requests stay in the queue where a test can count
    // them.
    if (hold)
      return;
    // Zero-wait takes drain the queue until it is empty.
    while (rmt_event_p request = request_queue.take (std::chrono::milliseconds (0)))
      {
        // Only objects-count requests get a value; every other request is still answered, with an
        // empty error.
        if (auto *count = dynamic_cast<rmt_event_get_objects_count *> (request.get ()))
          count->objects_count = 7;
        EXPECT_TRUE (send_answer (std::move (request), rmt_error_t ()).ok ());
      }
  }
};

// The library's own connections as the dispatcher's actors: a client and a
// job with id 12.
class dispatcher_with_connections : public testing::TestWithParam<loop_kind_t>
{
protected:
  running_dispatcher dispatcher {GetParam ()};
  job_server serving;
  std::unique_ptr<rmt_connection_t> job;
  rmt_connection_t client {rmt_actor_type_t::CLIENT, std::make_unique<rmt_external_client_event_separator_t> (),
                           nullptr};

  void SetUp () override
  {
    init_network ();
    job = std::make_unique<rmt_connection_t> (rmt_actor_type_t::JOB,
                                              std::make_unique<rmt_serving_event_separator_t> (), nullptr);
    // The handler is attached before the job connects.
    job->attach_request_handler (&serving);
    for (rmt_connection_t *connection : {job.get (), &client})
      configure (*connection);
    // The job asks for id 12; the client passes -1 and takes whatever id the dispatcher gives it.
    ASSERT_TRUE (job->connect (12, nullptr).ok ());
    rmt_error_t connected = client.connect (-1, nullptr);
    ASSERT_TRUE (connected.ok ()) << connected.description ();

    // The job announces itself; the client learns of it from the broadcast.
    auto started = std::make_unique<rmt_event_notification> ();
    started->notification = RMT_NOTIFICATION_TASK_STARTED;
    rmt_event_p event = std::move (started);
    rmt_actor_id_t to = rmt_dispatcher_actor_id;
    rmt_request_handle_t nobody_answers;
    ASSERT_TRUE (job->send_event (to, event, &nobody_answers, true, -1).ok ());
    // No answer to the notification is awaited, so the handle is let go.
    nobody_answers.release ();
    // Requests to 12 are sent only after the client has seen the job start.
    ASSERT_TRUE (client.get_job_tracker ().wait_job_started (12, client.get_job_tracker ().mark ()).ok ());
  }

  void configure (rmt_connection_t &connection)
  {
    rmt_manager_config_t config;
    if (GetParam () == loop_kind_t::tcp)
      {
        config.host = "127.0.0.1";
        config.port = dispatcher.port;
      }
    else
      {
        config.second_address = dispatcher.pipe_name;
        connection.set_create_transport_function (create_pipe_transport);
      }
    connection.set_config (config);
  }

  // With a null handle the send returns once the answer has arrived and the count is filled in;
  // with a handle it returns at once and the answer comes through handle.wait.
  rmt_error_t ask_job (std::unique_ptr<rmt_event_get_objects_count> request, rmt_request_handle_t *handle)
  {
    rmt_event_p event = std::move (request);
    rmt_actor_id_t to = 12;
    return client.send_event (to, event, handle, true, long_wait_ms);
  }
};

// Each test runs once per loop kind, named by loop_kind_name.
INSTANTIATE_TEST_SUITE_P (loops, dispatcher_with_connections,
                          testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket), loop_kind_name);

TEST_P (dispatcher_with_connections, client_request_reaches_the_job_and_its_answer_comes_back)
{
  int32_t count = -1;
  auto request = std::make_unique<rmt_event_get_objects_count> ();
  request->objects_count_out = &count;
  rmt_error_t answered = ask_job (std::move (request), nullptr);
  ASSERT_TRUE (answered.ok ()) << answered.description ();
  EXPECT_EQ (count, 7);
  // The job registered first as 12; the client follows with the id the dispatcher gave it, -4.
  EXPECT_EQ (dispatcher.engine->registered_ids (), (std::vector<rmt_actor_id_t> {12, -4}));
}

TEST_P (dispatcher_with_connections, client_waiting_on_a_job_that_goes_gets_connection_lost)
{
  serving.hold = true;
  rmt_request_handle_t handle;
  ASSERT_TRUE (ask_job (std::make_unique<rmt_event_get_objects_count> (), &handle).ok ());
  // A queue of one proves that the job holds the request before the job's connection is destroyed.
  ASSERT_TRUE (eventually ([&] { return serving.request_queue.size () == 1; }));
  job.reset ();
  // Destroying the job while the request is unanswered must end the client's wait with connection
  // lost, not with a timeout.
  EXPECT_EQ (handle.wait (long_wait_ms).code, RMT_ERROR_CONNECTION_LOST);
  handle.release ();
}

}
