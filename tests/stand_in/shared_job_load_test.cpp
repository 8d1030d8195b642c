#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "loading_client.h"
#include "stand_in_process_support.h"

using namespace stand_in_test;

// One job that a client owns, and a second client that loads it with
// requests at their bounds, pipelined: the job is never dropped, the owner
// is answered throughout, and the second client gets an answer or a
// refusal for every request, whether it reads at once, slowly or never.
namespace
{

// The owner asks the job's state `count` times: true when every answer
// says paused. (Its receives do not give up: its answers come after the
// job's work for the other client, which a loaded machine may make long.)
bool owner_answered (job_on_the_wire &job, int count)
{
  for (int i = 0; i < count; ++i)
    if (job.client->state_of (job.queue_id) != ORVN_STATE_PAUSED)
      return false;
  return true;
}

struct reader_case
{
  const char *name;
  loop_kind_t loop;
  reading_t reading;
};

class shared_job_under_load : public testing::TestWithParam<reader_case>
{
};

// The second client reads at once or slowly: it is never dropped, every
// request of it is answered or refused, the owner is answered while the
// load goes on, and the job runs a step afterwards.
TEST_P (shared_job_under_load, every_request_is_answered_and_the_owner_goes_on)
{
  const reader_case &c = GetParam ();
  running_dispatcher dispatcher (c.loop, 8 * 1024 * 1024);
  job_on_the_wire job (dispatcher, "black_oil.data", 21, false);
  ASSERT_TRUE (job.start ());
  const load_t load = load_at_the_bounds (job.queue_id, 3);
  loading_client second (dispatcher, load, c.reading);
  second.start ();
  EXPECT_TRUE (owner_answered (job, 10));
  EXPECT_TRUE (second.all_answered ());
  EXPECT_TRUE (owner_answered (job, 1));
  ASSERT_NO_FATAL_FAILURE (job.step ());
  EXPECT_TRUE (dispatcher.engine->disconnected_ids ().empty ()) << dispatcher.log ();
}

const reader_case reader_cases[] = {
  {"tcp_reading_at_once", loop_kind_t::tcp, {}},
  {"local_socket_reading_at_once", loop_kind_t::local_socket, {}},
  // About 12 MiB a second: far slower than the job answers.
  {"tcp_reading_slowly", loop_kind_t::tcp, {true, 256 * 1024, std::chrono::milliseconds (20)}},
};

INSTANTIATE_TEST_SUITE_P (stand_in, shared_job_under_load, testing::ValuesIn (reader_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

// Every request kind at its bound, pipelined by the second client, is
// answered whole; the owner's state questions are answered in between.
TEST (shared_job_under_load, every_kind_at_its_bound_is_answered)
{
  running_dispatcher dispatcher (loop_kind_t::tcp);
  job_on_the_wire job (dispatcher, "black_oil.data", 22, false);
  ASSERT_TRUE (job.start ());
  const load_t load = every_kind_at_its_bound (job.queue_id);
  loading_client second (dispatcher, load, reading_t {});
  second.start ();
  EXPECT_TRUE (owner_answered (job, 10));
  EXPECT_TRUE (second.all_answered ());
  ASSERT_NO_FATAL_FAILURE (job.step ());
  EXPECT_TRUE (dispatcher.engine->disconnected_ids ().empty ()) << dispatcher.log ();
}

// A second client that never reads what it asked for is closed once it has
// taken nothing for its time; the job and the owner go on.
TEST (shared_job_under_load, client_that_never_reads_is_closed_and_the_job_goes_on)
{
  running_dispatcher dispatcher (loop_kind_t::tcp, 8 * 1024 * 1024, {}, 0, 300);
  job_on_the_wire job (dispatcher, "black_oil.data", 23, false);
  ASSERT_TRUE (job.start ());
  const load_t load = load_at_the_bounds (job.queue_id, 3);
  loading_client second (dispatcher, load, reading_t {false});
  second.start ();
  EXPECT_TRUE (owner_answered (job, 10));
  ASSERT_TRUE (in_the_end ([&] { return !dispatcher.engine->disconnected_ids ().empty (); }));
  EXPECT_EQ (dispatcher.engine->disconnected_ids (), std::vector<rmt_actor_id_t> {second.id}) << dispatcher.log ();
  EXPECT_NE (dispatcher.log ().find ("has taken nothing of what is sent to it for 300 ms"), std::string::npos);
  EXPECT_TRUE (owner_answered (job, 1));
  ASSERT_NO_FATAL_FAILURE (job.step ());
  EXPECT_TRUE (job.alive ());
}


// What a client sends after the requests whose answers fill its room: a
// request under the number of one still open (the dispatcher refuses it),
// or one numbered -1 (the job answers it, and the answer matches nothing).
struct unmatched_tail_case
{
  const char *name;
  loop_kind_t loop;
  bool repeated_number;
};

class client_without_room : public testing::TestWithParam<unmatched_tail_case>
{
};

// A client asks the job for six answers of 32 MiB (get_well_params of
// 2,047 ids x 2,047 parameters), more than the dispatcher keeps for it and
// the sockets hold, reads none, and then sends a request whose answer would
// match none of its open requests. The job's output is read
// on all the same: the owner's state questions are answered while that
// client is still connected (the stalled-reader time-out, ten minutes here,
// has not freed the job of it), and the owner's stop gets the job's answer before the job
// ends, not "connection lost".
TEST_P (client_without_room, leaves_the_job_to_its_owner_up_to_its_stop)
{
  const unmatched_tail_case &c = GetParam ();
  constexpr auto stalled_reader_timeout = std::chrono::minutes (10);
  running_dispatcher dispatcher (c.loop, rmt_server::default_max_pending_output, {}, 0,
                                 int32_t (std::chrono::milliseconds (stalled_reader_timeout).count ()));
  job_on_the_wire job (dispatcher, "black_oil.data", 24);
  ASSERT_TRUE (job.start ());
  auto hostile = dispatcher.connect ();
  ASSERT_EQ (hostile->register_as (rmt_actor_type_t::CLIENT), 0);
  rmt_event_get_well_params request;
  request.well_ids.assign (2047, 0);
  for (int32_t i = 0; i < 2047; ++i)
    request.params_to_ask.push_back (static_cast<orvn_api_well_parameter_t> (i % ORVN_API_WELL_PARAMETER__INVALID));
  int32_t last = -1;
  for (int i = 0; i < 6; ++i)
    last = hostile->send (request, job.queue_id);
  request.request_number = c.repeated_number ? last : -1;
  hostile->send (request, job.queue_id, true);

  EXPECT_TRUE (owner_answered (job, 10));
  // ... while the client that reads nothing is still there: the owner did
  // not wait for its time-out to free the job.
  EXPECT_EQ (dispatcher.log ().find ("has taken nothing"), std::string::npos) << dispatcher.log ();
  auto logged = [&] (const char *text) {
    return in_the_end ([&] { return dispatcher.log ().find (text) != std::string::npos; });
  };
  ASSERT_TRUE (logged ("did not keep an answer of ")) << dispatcher.log ();
  if (!c.repeated_number)
    {
      ASSERT_TRUE (logged ("did not keep a frame of ")) << dispatcher.log ();
    }
  EXPECT_TRUE (owner_answered (job, 3));
  job.stop ();
  EXPECT_TRUE (in_the_end ([&] { return !job.alive (); }));
}

const unmatched_tail_case unmatched_tail_cases[] = {
  {"tcp_repeated_number", loop_kind_t::tcp, true},
  {"local_socket_minus_one", loop_kind_t::local_socket, false},
};

INSTANTIATE_TEST_SUITE_P (stand_in, client_without_room, testing::ValuesIn (unmatched_tail_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

}
