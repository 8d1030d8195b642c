// The manager against a dispatcher on "another host" (the remote-dispatcher
// test engine): its version and queues, and what a job launch sends there
// and writes back into the caller's start parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/manager/manager_impl.h"
#include "api/start_params/start_params_access.h"
#include "api_internal/remote_dispatcher.h"

namespace
{

using remote_dispatcher::dispatcher_t;
using remote_dispatcher::script_t;
using remote_dispatcher::transport_t;

// Fixture for the remote-dispatcher tests. Each test gets a freshly created manager, and TearDown
// frees it. The test dispatcher is a local of each test body, so it is destroyed when the body
// ends, before TearDown runs.
class manager_on_a_remote_dispatcher : public ::testing::Test
{
protected:
  void SetUp () override
  {
    Orvapi::init ();
    // A fatal failure here makes gtest skip the test body, but TearDown still runs with whatever
    // `manager` holds.
    ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
  }
  void TearDown () override { Orvapi::orvn_free_manager (manager); }

  // Connects over TCP to the host and port that the test dispatcher hands out as its client
  // configuration. The error is returned rather than asserted, so each test checks the outcome
  // itself.
  Orvapi_error_t connect (const dispatcher_t &dispatcher)
  {
    Orvapi_connection_options_t options;
    rmt_manager_config_t config = dispatcher.client_config ();
    options.set_remote_ip (config.host.c_str ());
    options.set_port (config.port);
    return manager->connect_to_dispatcher (options);
  }

  // Set by orvn_create_manager in SetUp and handed back to orvn_free_manager in TearDown.
  Orvapi_manager_t *manager = nullptr;
};

TEST_F (manager_on_a_remote_dispatcher, version_queues_and_default_queue)
{
  script_t script;
  script.queues = {"short", "long"};
  script.default_queue = "long";
  // The script sets the answers the dispatcher gives: two queues, in this order, and "long" as the
  // default.
  dispatcher_t dispatcher (transport_t::tcp, script);
  ASSERT_TRUE (connect (dispatcher).ok ());

  Orvapi_string version;
  ASSERT_TRUE (manager->get_dispatcher_version (&version).ok ());
  // The expected string is the version that the test dispatcher reports.
  EXPECT_STREQ (version.c_str (), "4.3.0");
  Orvapi_string queue;
  ASSERT_TRUE (manager->get_default_cluster_queue (&queue).ok ());
  EXPECT_STREQ (queue.c_str (), "long");
  // A null output is accepted: the request still succeeds and nothing is written.
  EXPECT_TRUE (manager->get_default_cluster_queue (nullptr).ok ());

  Orvapi_string *names = nullptr;
  int count = -1;
  // The names come back in the script's order in an array allocated with new[], which the caller
  // frees with delete[].
  ASSERT_TRUE (manager->get_cluster_queue_names (&names, &count).ok ());
  ASSERT_EQ (count, 2);
  EXPECT_STREQ (names[0].c_str (), "short");
  EXPECT_STREQ (names[1].c_str (), "long");
  delete[] names;

  // With a request the outputs are written by the wait.
  names = nullptr;
  // Resetting `count` to -1 lets the check after the wait show that the wait wrote it.
  count = -1;
  Orvapi_request_t request;
  ASSERT_TRUE (manager->get_cluster_queue_names (&names, &count, &request).ok ());
  // With a request the call returns before the answer arrives, so the outputs are still untouched
  // at this point.
  EXPECT_EQ (names, nullptr);
  ASSERT_TRUE (request.wait ().ok ());
  EXPECT_EQ (count, 2);
  delete[] names;
}

TEST_F (manager_on_a_remote_dispatcher, no_queues_give_an_empty_array)
{
  // A script with no queues: the answer is a zero count with a non-null array, which the caller
  // still frees.
  dispatcher_t dispatcher (transport_t::tcp, script_t ());
  ASSERT_TRUE (connect (dispatcher).ok ());
  Orvapi_string *names = nullptr;
  int count = -1;
  ASSERT_TRUE (manager->get_cluster_queue_names (&names, &count).ok ());
  EXPECT_EQ (count, 0);
  EXPECT_NE (names, nullptr);
  delete[] names;
}

// The queue names a client takes are bounded: the limit itself is fine, one
// more is refused (97) with both figures, and nothing is handed out.
TEST_F (manager_on_a_remote_dispatcher, more_queue_names_than_the_limit_are_refused_and_nothing_is_allocated)
{
  // The limit is 4096, as the refusal text shows. The loop runs once with exactly the limit and
  // once with one name more.
  const int limit = Orvapi_manager_t::max_cluster_queue_names;
  for (const int answered : {limit, limit + 1})
    {
      SCOPED_TRACE (answered);
      script_t script;
      // With answered = 3 the names are q0, q1, q2.
      for (int i = 0; i < answered; i++)
        script.queues.push_back ("q" + std::to_string (i));
      // Each round uses a new dispatcher. The disconnect at the end of the round lets the next
      // connect start from a disconnected manager.
      dispatcher_t dispatcher (transport_t::tcp, script);
      ASSERT_TRUE (connect (dispatcher).ok ());
      Orvapi_string *names = nullptr;
      int count = -1;
      Orvapi_error_t result = manager->get_cluster_queue_names (&names, &count);
      if (answered == limit)
        {
          ASSERT_TRUE (result.ok ()) << result.description ();
          EXPECT_EQ (count, limit);
          // Checking the last name shows that all `limit` names arrived, in order.
          EXPECT_STREQ (names[limit - 1].c_str (), ("q" + std::to_string (limit - 1)).c_str ());
          delete[] names;
        }
      else
        {
          // The refusal has id 97, and its text names both the answered count (4097) and the limit
          // (4096).
          EXPECT_EQ (result.id (), 97);
          EXPECT_EQ (std::string (result.description ()),
                     "the dispatcher answered 4097 queue names; a client takes at most 4096");
          // On refusal both outputs keep the values they had before the call: null and -1.
          EXPECT_EQ (names, nullptr);
          EXPECT_EQ (count, -1);
        }
      manager->disconnect ();
    }
}

// A launch with node count 0 and no queue of its own. The manager asks the dispatcher for its
// default queue, sends one node, and writes both values back into `params`.
TEST_F (manager_on_a_remote_dispatcher, a_launch_fills_the_default_queue_and_one_node_into_the_callers_parameters)
{
  script_t script;
  script.default_queue = "long";
  dispatcher_t dispatcher (transport_t::tcp, script);
  ASSERT_TRUE (connect (dispatcher).ok ());

  Orvapi_start_params_t params ("/models/case.data");
  params.set_node_count (0);
  int job_id = -1;
  Orvapi_string std_out;
  Orvapi_string std_err;
  ASSERT_TRUE (manager->launch_job__get_std_out_err (params, &job_id, &std_out, &std_err).ok ());
  // The job id and the two paths are the answers of the test dispatcher.
  EXPECT_EQ (job_id, 40);
  EXPECT_STREQ (std_out.c_str (), "/cluster/jobs/40.job.log");
  EXPECT_STREQ (std_err.c_str (), "/cluster/jobs/40.job.err");
  ASSERT_EQ (dispatcher.seen ().started_jobs ().size (), 1u);
  // `seen` records what reached the dispatcher. This is the start request of the first launch.
  const rmt_start_params sent = dispatcher.seen ().started_jobs ()[0];
  EXPECT_EQ (sent.queue_name, "long");
  EXPECT_EQ (sent.nodes_count, 1);
  EXPECT_EQ (sent.model_path, "/models/case.data");
  // Callers rely on seeing both afterwards.
  EXPECT_EQ (start_params_record_of (params).queue_name, "long");
  EXPECT_EQ (start_params_record_of (params).node_count, 1);

  // A queue of the caller's own is not asked for.
  params.set_cluster_queue ("short");
  ASSERT_TRUE (manager->launch_job (params, &job_id).ok ());
  EXPECT_EQ (dispatcher.seen ().started_jobs ()[1].queue_name, "short");
  // Across both launches only one default-queue request was received, so the second launch, which
  // had a queue set, did not ask.
  std::vector<int32_t> ids = dispatcher.seen ().received_ids ();
  EXPECT_EQ (std::count (ids.begin (), ids.end (), RMT_EVENT_GET_DEFAULT_QUEUE), 1);
}

// With the client marked as having a local dispatcher, the parameters go out as given: an empty
// queue, zero nodes, no default-queue request, and nothing written back.
TEST_F (manager_on_a_remote_dispatcher, a_launch_on_the_managers_own_dispatcher_sends_the_parameters_unchanged)
{
  script_t script;
  script.default_queue = "long";
  dispatcher_t dispatcher (transport_t::tcp, script);
  ASSERT_TRUE (connect (dispatcher).ok ());
  // As after the manager started its dispatcher itself.
  manager_impl_t::of (*manager).client ().is_local_dispatcher = true;

  Orvapi_start_params_t params ("/models/case.data");
  params.set_node_count (0);
  int job_id = -1;
  ASSERT_TRUE (manager->launch_job (params, &job_id).ok ());
  ASSERT_EQ (dispatcher.seen ().started_jobs ().size (), 1u);
  EXPECT_EQ (dispatcher.seen ().started_jobs ()[0].queue_name, "");
  EXPECT_EQ (dispatcher.seen ().started_jobs ()[0].nodes_count, 0);
  EXPECT_EQ (start_params_record_of (params).node_count, 0);
  std::vector<int32_t> ids = dispatcher.seen ().received_ids ();
  EXPECT_EQ (std::count (ids.begin (), ids.end (), RMT_EVENT_GET_DEFAULT_QUEUE), 0);
}

}
