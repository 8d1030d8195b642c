// A dispatcher that lies to the client, through Orvapi.h alone: the
// dispatcher_host helper switched to answer the cluster queue names with
// 12,000,000 empty names (a 60 MB frame).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <string>

#include "Orvapi.h"
#include "support/client_test_guards.h"
#include "support/client_test_support.h"
#include "support/dispatcher_host_process.h"
#include "support/peak_memory.h"

namespace
{

using client_test::dispatcher_host_process;
using host_kind = dispatcher_host_process::kind_t;

// What the 60 MB answer may add to the client's peak memory: its frame,
// read whole and copied once into its message, and little else (decoding
// the names, and handing them out, would take close to a gigabyte).
constexpr int64_t max_queue_answer_growth_mb = 200 * peak_memory::sanitizer_factor;

// A manager of its own for each test, and connect to a dispatcher_host.
template <class test_t>
class manager_test : public test_t
{
protected:
  static void SetUpTestSuite () { Orvapi::init (); }
  void SetUp () override { ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ()); }
  void TearDown () override { Orvapi::orvn_free_manager (manager); }

  Orvapi_error_t connect (const dispatcher_host_process &host)
  {
    Orvapi_connection_options_t options;
    options.set_remote_ip ("127.0.0.1");
    options.set_port (host.port);
    return manager->connect_to_dispatcher (options);
  }

  Orvapi_manager_t *manager = nullptr;
};

class hostile_dispatcher : public manager_test<::testing::TestWithParam<bool>>
{
};

TEST_P (hostile_dispatcher, a_huge_queue_name_list_is_refused_before_it_costs_memory)
{
  dispatcher_host_process lying (host_kind::tcp, {"DISPATCHER_HOST_FAULT=huge_queue_list"});
  Orvapi_error_t connected = connect (lying);
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  const bool with_request = GetParam ();
  Orvapi_string *names = nullptr;
  int count = -1;
  Orvapi_error_t refused;
  const int64_t growth_mb = peak_memory::growth_mb ([&] {
    Orvapi_request_t request;
    refused = manager->get_cluster_queue_names (&names, &count, with_request ? &request : nullptr);
    if (with_request && refused.ok ())
      refused = request.wait ();
  });
  EXPECT_EQ (refused.id (), 97);
  EXPECT_STREQ (refused.description (), "the dispatcher answered 12000000 queue names; a client takes at most 4096");
  EXPECT_EQ (names, nullptr);
  EXPECT_EQ (count, -1);
  ::testing::Test::RecordProperty ("peak_memory_growth_mb", std::to_string (growth_mb));
  std::printf ("peak memory growth of the 60 MB queue names answer: %lld MB\n", static_cast<long long> (growth_mb));
  EXPECT_LT (growth_mb, max_queue_answer_growth_mb);
  // The connection stays usable.
  EXPECT_TRUE (manager->is_connected ());
  EXPECT_TRUE (manager->get_dispatcher_version (nullptr).ok ());
}

INSTANTIATE_TEST_SUITE_P (queue_names, hostile_dispatcher, ::testing::Bool (), [] (const auto &info) {
  return std::string (info.param ? "with_a_request" : "blocking");
});

// What a client keeps of jobs for a dispatcher that tells it of more than
// it keeps: a dispatcher that tells of more jobs running at once, or lists
// more, is dropped as a faulty peer; ends of jobs no object refers to are
// forgotten oldest first.
class dispatcher_that_tells_too_much : public manager_test<::testing::Test>
{
protected:
  Orvapi_job_t *object_of (int id)
  {
    Orvapi_job_t *job = nullptr;
    EXPECT_TRUE (manager->get_job_by_id (id, job).ok ());
    return job;
  }
};

const char *const too_many_running
  = "the dispatcher told of 65537 jobs running at once; a client keeps at most 65536: a faulty dispatcher";

// The dispatcher tells of 70,000 jobs starting while a question of the
// program and a wait for a job's state are under way: the connection is
// closed past the 65,536th, the question and the wait end with 5 and every
// later call with 83, each saying why.
TEST_F (dispatcher_that_tells_too_much, of_more_running_jobs_than_a_client_keeps_is_dropped)
{
  dispatcher_host_process flooding (host_kind::tcp, {"DISPATCHER_HOST_FAULT=flood_job_started"});
  Orvapi_error_t connected = connect (flooding);
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  // A launch that names its queue asks for no default queue: the flood
  // waits for the question below.
  Orvapi_start_params_t params (client_test::example ("black_oil.data").c_str ());
  params.set_cluster_queue ("any");
  int id = -1;
  Orvapi_error_t launched = manager->launch_job (params, &id);
  ASSERT_TRUE (launched.ok ()) << launched.description ();
  Orvapi_job_t *job = object_of (id);
  ASSERT_TRUE (client_test::bounded ([job] { return job->wait_for_start (); }).ok ());
  ASSERT_TRUE (client_test::bounded ([job] { return job->wait_for_state (ORVN_STATE_PAUSED); }).ok ());
  // A paused stand-in job waits for its next order: this wait lasts until
  // the connection goes.
  auto waiting = std::async (std::launch::async, [job] { return job->wait_for_state (ORVN_STATE_CALCULATED); });
  Orvapi_request_t request;
  Orvapi_string queue;
  ASSERT_TRUE (manager->get_default_cluster_queue (&queue, &request).ok ());
  EXPECT_TRUE (client_test::eventually ([this] { return manager->is_connected () == 0; }, 60000))
    << "the client kept a connection to a dispatcher that told of 70000 running jobs";
  int answered = 0;
  ASSERT_TRUE (request.test (answered).ok ());
  ASSERT_EQ (answered, 1);
  Orvapi_error_t lost = request.wait ();
  EXPECT_EQ (lost.id (), 5);
  EXPECT_EQ (std::string (lost.description ()),
             std::string ("Connection lost: the client closed the connection: ") + too_many_running);
  ASSERT_EQ (waiting.wait_for (std::chrono::seconds (20)), std::future_status::ready);
  Orvapi_error_t wait_lost = waiting.get ();
  EXPECT_EQ (wait_lost.id (), 5);
  EXPECT_STREQ (wait_lost.description (), lost.description ());
  Orvapi::orvn_free_job (job);
  Orvapi_string version;
  Orvapi_error_t down = manager->get_dispatcher_version (&version);
  EXPECT_EQ (down.id (), 83);
  EXPECT_EQ (std::string (down.description ()),
             std::string ("Dispatcher is down: the client closed the connection: ") + too_many_running);
  // A connect starts afresh.
  ASSERT_TRUE (connect (flooding).ok ());
  EXPECT_TRUE (manager->get_dispatcher_version (&version).ok ());
}

// A job list of 1,000,000 jobs fails the connect, before the client keeps
// any of them.
TEST_F (dispatcher_that_tells_too_much, in_its_job_list_fails_the_connect)
{
  dispatcher_host_process listing (host_kind::tcp, {"DISPATCHER_HOST_FAULT=huge_job_list"});
  Orvapi_error_t refused = connect (listing);
  EXPECT_EQ (refused.id (), 113);
  EXPECT_STREQ (refused.description (),
                "the dispatcher listed 1000000 running jobs; a client keeps at most 65536: a faulty dispatcher");
  EXPECT_EQ (manager->is_connected (), 0);
  Orvapi_job_t *listed = object_of (1000);
  EXPECT_EQ (listed->state (nullptr).id (), 83);
  Orvapi::orvn_free_job (listed);
}

// The dispatcher tells of 100,000 jobs ending that the client never knew;
// the connection stays, the earliest ends no object refers to are
// forgotten, and an object made before keeps its job's end.
TEST_F (dispatcher_that_tells_too_much, of_job_ends_makes_the_client_forget_the_oldest)
{
  dispatcher_host_process flooding (host_kind::tcp,
                                    {"DISPATCHER_HOST_FAULT=flood_job_ended", "DISPATCHER_HOST_COUNT=100000"});
  ASSERT_TRUE (connect (flooding).ok ());
  Orvapi_job_t *held = object_of (1001);
  Orvapi_string queue;
  Orvapi_error_t answered = client_test::bounded ([&] { return manager->get_default_cluster_queue (&queue); },
                                                  std::chrono::seconds (120));
  ASSERT_TRUE (answered.ok ()) << answered.description ();
  EXPECT_STREQ (queue.c_str (), "flooded");
  EXPECT_EQ (manager->is_connected (), 1);
  EXPECT_EQ (held->is_job_ended (), 1);
  // 65,536 ends are kept, the held one among them.
  const int first_kept = 1000 + 100000 - 65535;
  Orvapi_job_t *first = object_of (1000);
  Orvapi_job_t *last_forgotten = object_of (first_kept - 1);
  Orvapi_job_t *first_kept_job = object_of (first_kept);
  Orvapi_job_t *last = object_of (1000 + 100000 - 1);
  EXPECT_EQ (first->is_job_started (), 0);
  EXPECT_EQ (first->is_job_ended (), 0);
  EXPECT_EQ (last_forgotten->is_job_ended (), 0);
  EXPECT_EQ (first_kept_job->is_job_ended (), 1);
  EXPECT_EQ (last->is_job_ended (), 1);
  for (Orvapi_job_t *job : {held, first, last_forgotten, first_kept_job, last})
    Orvapi::orvn_free_job (job);
}

}
