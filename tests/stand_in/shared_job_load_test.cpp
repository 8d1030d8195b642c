#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "events/well_query_events.h"
#include "protocol/wire/frame_reader.h"
#include "protocol/wire/wire_frame.h"
#include "size_bound_cases.h"
#include "stand_in_process_support.h"

using namespace stand_in_test;

// One job that a client owns, and a second client that loads it with
// requests at their bounds, pipelined: the job is never dropped, the owner
// is answered throughout, and the second client gets an answer or a
// refusal for every request, whether it reads at once, slowly or never.
namespace
{

// Generous bound on what takes seconds at most unless something is held up.
constexpr auto watchdog = std::chrono::seconds (120);

template <class Condition>
bool in_the_end (Condition condition)
{
  return eventually (condition, watchdog);
}

// The frame of the event addressed to the job, with request number 0.
std::vector<unsigned char> frame_of (rmt_event_t &event, rmt_actor_id_t job)
{
  event.request_number = 0;
  event.peer_actor_id = job;
  rmt_message_t message;
  EXPECT_TRUE (event.write (message).ok ());
  packed_buffer frame;
  frame.growth_mode = 1;
  EXPECT_TRUE (append_frame (frame, message, job).ok ());
  return std::vector<unsigned char> (frame.storage, frame.storage + frame.size);
}

// Requests at their bounds on black_oil.data: one as long as a frame may be
// (16,777,000 well ids: the job refuses it with 12), and `statuses` times
// the statuses of 2,097,150 wells (an answer of 8 MiB each).
struct load_t
{
  std::vector<std::vector<unsigned char>> frames;
  // How each is to be answered: 0, or the code of its refusal.
  std::vector<int> codes;
};

load_t load_at_the_bounds (rmt_actor_id_t job, int statuses)
{
  load_t load;
  rmt_event_get_well_statuses longest;
  longest.well_ids.assign (16777000, 0);
  load.frames.push_back (frame_of (longest, job));
  EXPECT_LE (load.frames.back ().size (), size_t (frame_header_size + default_max_frame_body_length));
  load.codes.push_back (RMT_ERROR_INVALID_SIZE);
  rmt_event_get_well_statuses at_bound;
  at_bound.well_ids.assign (2097150, 0);
  std::vector<unsigned char> statuses_frame = frame_of (at_bound, job);
  for (int i = 0; i < statuses; ++i)
    {
      load.frames.push_back (statuses_frame);
      load.codes.push_back (0);
    }
  return load;
}

// Every request kind at its bound (tests/stand_in/size_bound_cases.h) on
// black_oil.data, after 1000 IPR points were set; each answered.
load_t every_kind_at_its_bound (rmt_actor_id_t job)
{
  load_t load;
  rmt_event_set_number_of_ipr_points points;
  points.n_points = 1000;
  load.frames.push_back (frame_of (points, job));
  load.codes.push_back (0);
  for (const size_bound_cases::size_case &c : size_bound_cases::cases ())
    if (std::string (c.example) == "black_oil.data")
      {
        rmt_event_p request = c.request (c.under);
        load.frames.push_back (frame_of (*request, job));
        load.codes.push_back (0);
      }
  return load;
}

// How the loading client reads.
struct reading_t
{
  bool reads = true;
  // Bytes per read, and the pause after each.
  int32_t chunk = 1024 * 1024;
  std::chrono::milliseconds pause {0};
};

// The second client on a raw connection: it sends the load's frames one
// after the other on one thread (each with its next request number) and
// reads on another, noting the error code of each answer by request number
// (0 for an answer that is not an error).
class loading_client
{
public:
  loading_client (running_dispatcher &dispatcher, const load_t &load_, reading_t reading_)
    : actor (dispatcher.connect ()), load (load_), reading (reading_)
  {
    EXPECT_EQ (actor->register_as (rmt_actor_type_t::CLIENT), 0);
    id = actor->self_id ();
    for (size_t i = 0; i < load.frames.size (); ++i)
      numbers.push_back (actor->next_request++);
  }
  ~loading_client ()
  {
    actor->transport->close ();
    if (sending.joinable ())
      sending.join ();
    if (receiving.joinable ())
      receiving.join ();
  }

  void start ()
  {
    sending = std::thread ([this] { send_all (); });
    if (reading.reads)
      receiving = std::thread ([this] { read_all (); });
  }

  // Whether every request got its answer, or its refusal, as the load says.
  bool all_answered ()
  {
    if (!in_the_end ([&] { return answered.load () >= numbers.size () || read_failed; }))
      return false;
    receiving.join ();
    bool right = true;
    for (size_t i = 0; i < numbers.size (); ++i)
      {
        auto code = codes.find (numbers[i]);
        EXPECT_NE (code, codes.end ()) << "no answer to request " << i;
        if (code == codes.end ())
          right = false;
        else
          {
            EXPECT_EQ (code->second, load.codes[i]) << "request " << i;
            right = right && code->second == load.codes[i];
          }
      }
    return right;
  }

  std::unique_ptr<test_actor> actor;
  rmt_actor_id_t id = rmt_no_actor_id;

private:
  const load_t &load;
  reading_t reading;
  std::vector<int32_t> numbers;
  std::map<int32_t, int> codes;
  std::atomic<size_t> answered {0};
  std::atomic<bool> read_failed {false};
  std::thread sending;
  std::thread receiving;

  void send_all ()
  {
    for (size_t i = 0; i < load.frames.size (); ++i)
      {
        std::vector<unsigned char> frame = load.frames[i];
        frame_header_t header;
        EXPECT_TRUE (read_frame_header (frame.data (), default_max_frame_body_length, header));
        header.request_number = numbers[i];
        write_frame_header (frame.data (), header);
        for (size_t done = 0; done < frame.size ();)
          {
            int32_t sent = 0;
            rmt_error_t result = actor->transport->send (frame.data () + done,
                                                         int32_t (std::min<size_t> (frame.size () - done, 1 << 24)), sent);
            if (!result.ok () && result.code != transport_nothing_moved)
              return;
            done += size_t (sent);
          }
      }
  }

  // Reads `chunk` bytes at a time, pausing after each, and notes each
  // answer as its frame completes.
  void read_all ()
  {
    rmt_frame_reader_t reader;
    std::vector<unsigned char> bytes (size_t (reading.chunk));
    while (answered < numbers.size ())
      {
        int32_t got = 0;
        rmt_error_t result = actor->transport->receive (bytes.data (), reading.chunk, got);
        if (!result.ok () && result.code != transport_nothing_moved)
          {
            read_failed = true;
            return;
          }
        bool going = reader.feed (bytes.data (), got, [&] (rmt_frame_reader_t::state_t state) {
                       if (state == rmt_frame_reader_t::state_t::corrupted)
                         return false;
                       if (state == rmt_frame_reader_t::state_t::ready)
                         note (reader);
                       return true;
                     })
                     == got;
        if (!going)
          {
            read_failed = true;
            return;
          }
        std::this_thread::sleep_for (reading.pause);
      }
  }

  void note (rmt_frame_reader_t &reader)
  {
    rmt_message_t message;
    int32_t peer = 0;
    const bool read = reader.read_message (message, peer).ok () && message.parse_xml ().ok ();
    reader.next_frame ();
    EXPECT_TRUE (read);
    if (!read || message.request_number == -1)
      return;
    rmt_event_p event = create_event_by_id (static_cast<int32_t> (message.get_event_id (nullptr)));
    auto *error = dynamic_cast<rmt_event_error *> (event.get ());
    int code = 0;
    if (error)
      code = error->read (message).ok () ? error->error.code : -1;
    codes[message.request_number] = code;
    ++answered;
  }
};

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
// on all the same: the owner's state questions are answered in their usual
// time (the stalled-reader time-out is ten minutes here), and the owner's
// stop gets the job's answer before the job ends, not "connection lost".
TEST_P (client_without_room, leaves_the_job_to_its_owner_up_to_its_stop)
{
  const unmatched_tail_case &c = GetParam ();
  running_dispatcher dispatcher (c.loop, rmt_server::default_max_pending_output, {}, 0, 600000);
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
