// What a stand-in job holds while requests are pipelined at it and their
// answers are not taken: its memory stays within the bound its README
// names, it ends when its dispatcher goes, and the clients that read are
// still served.

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "events/well_query_events.h"
#include "protocol/transport/socket_calls.h"
#include "protocol/transport/tcp_transport.h"
#include "stand_in/memory_pool.h"
#include "stand_in/traffic_clock.h"
#include "loading_client.h"
#include "stand_in_process_support.h"
#include "support/held_port.h"
#include "support/peak_memory.h"
#include "support/unread_bytes.h"

using namespace stand_in_test;

namespace
{

constexpr rmt_actor_id_t job_id = 3;
// The README's bound on what a job holds above its start, as its resident
// memory shows it (five times as large under ThreadSanitizer, whose shadow
// the job's build carries too).
constexpr int64_t held_bound_mb = 288 * peak_memory::sanitizer_factor;

// The job's environment: under AddressSanitizer, freed memory is kept
// (quarantined, 256 MB by default) before it is reused, which a resident
// figure would count as held; a small quarantine shows what the job holds.
std::vector<std::string> job_environment ()
{
  const char *sanitizer = std::getenv ("ASAN_OPTIONS");
  std::string options = sanitizer ? sanitizer : "";
  return {"ASAN_OPTIONS=" + options + (options.empty () ? "" : ":") + "quarantine_size_mb=8"};
}

// A request for `params` parameters of each of the 2000 wells of
// many_wells.data. With 2095 parameters the answer carries 4,190,000
// values (32 MiB) and the two request lists: at the job's bound on values;
// the request takes 17 KB.
rmt_event_get_well_params well_params_request (int32_t params)
{
  rmt_event_get_well_params request;
  for (int32_t well = 0; well < 2000; ++well)
    request.well_ids.push_back (well);
  for (int32_t i = 0; i < params; ++i)
    request.params_to_ask.push_back (static_cast<orvn_api_well_parameter_t> (i % 5));
  return request;
}
constexpr int32_t large_answer_params = 2095;

// How many requests of that id the job's log says it answered.
size_t answered (const stand_in_process &job, int id)
{
  const std::string line = "request " + std::to_string (id) + " answered";
  const std::string log = job.output ();
  size_t count = 0;
  for (size_t at = log.find (line); at != std::string::npos; at = log.find (line, at + 1))
    ++count;
  return count;
}

// What the job holds above `start_kb` at its peak, in MB.
int64_t held_mb (const std::string &pid, int64_t start_kb)
{
  return (peak_memory::kb ("VmHWM:", pid) - start_kb) / 1024;
}

// The test plays the job's dispatcher: it accepts the job's connection and
// registers it, then sends it requests as if from clients and reads what
// the job sends only when it chooses to.
class job_without_dispatcher : public testing::Test
{
protected:
  client_test::held_port listener {0};
  stand_in_process job {temporary, STAND_IN_CONSOLE_PATH,
                        {"--no-gui", "--queue-id=" + std::to_string (job_id),
                         "--dispatcher-task-port=" + std::to_string (listener.port), "--dispatcher-ip=127.0.0.1",
                         example ("many_wells.data")},
                        job_environment ()};
  std::string pid = std::to_string (get_process_id (&job.holder));
  int accepted = -1;
  std::unique_ptr<test_actor> link;
  // The request numbers of the two notices the job sends as it opens.
  std::vector<int32_t> opening_notice_numbers;

  static inline temp_folder temporary;

  void SetUp () override
  {
    register_event_groups ();
    ASSERT_TRUE (listener.held);
    pollfd ready {listener.socket, POLLIN, 0};
    ASSERT_EQ (poll (&ready, 1, 20000), 1) << job.output () << job.errors ();
    accepted = accept (listener.socket, nullptr, nullptr);
    ASSERT_GE (accepted, 0);
    auto transport = std::make_unique<tcp_transport_t> ();
    transport->attach_borrowed_socket (accepted);
    // Waits for what the job's work gives as long as it takes (a large
    // answer takes many seconds on a loaded machine); the watchdog ends a
    // test that hangs.
    link = std::make_unique<test_actor> (std::move (transport), false);
    auto registration = link->receive_as<rmt_event_register_actor> ();
    ASSERT_NE (registration, nullptr);
    EXPECT_EQ (registration->external_job_id, job_id);
    registration->is_answer = true;
    registration->dispatcher_api_version = Orvapi_version_t (0, 9);
    registration->dispatcher_orvn_version = "test";
    link->send (*registration, rmt_dispatcher_actor_id, true);
    // Opening, then paused.
    for (int i = 0; i < 2; ++i)
      {
        auto notice = link->receive_as<rmt_event_notification> ();
        ASSERT_NE (notice, nullptr);
        opening_notice_numbers.push_back (notice->request_number);
      }
  }

  void TearDown () override
  {
    link.reset ();
    if (accepted >= 0)
      close (accepted);
  }

  // Sends a request as if client `client` had sent it.
  void send_from (rmt_actor_id_t client, rmt_event_t &request, int32_t number)
  {
    request.request_number = number;
    link->send (request, client, true);
  }
};

// Requests for 12 answers of 32 MiB each come in and nothing is read: the
// job answers the first one and then waits for it to go, so its memory
// stays within the bound (it held all 12 answers, 400 MB, before). Once
// they are read, every request is answered, each client's in order, and the
// clients in turns: a third client's question that came after them is
// answered within the first few, not behind all twelve.
//
// The turns are among the requests the job has read. So the others are
// sent once the first answer waits, and reading starts once the job has
// read them all: the order then depends on the job alone, not on how soon
// a loaded machine lets it read (it served requests in the order they came
// while it read them one by one).
TEST_F (job_without_dispatcher, answers_that_are_not_taken_hold_the_next_requests_back)
{
  const int64_t start_kb = peak_memory::kb ("VmRSS:", pid);
  ASSERT_GT (start_kb, 0);
  peak_memory::reset (pid);
  constexpr int32_t pipelined = 12;
  rmt_event_get_well_params request = well_params_request (large_answer_params);
  send_from (101, request, 1);
  ASSERT_TRUE (eventually ([&] { return answered (job, RMT_EVENT_GET_WELL_PARAMS) == 1; })) << job.output ();
  for (int32_t number = 2; number <= pipelined; ++number)
    send_from (100 + number % 2, request, number);
  rmt_event_state question;
  send_from (102, question, pipelined + 1);
  // Sent when acknowledged by the job's system, then read by the job.
  ASSERT_TRUE (eventually ([&] {
    return socket_queued_for_peer (accepted) == 0 && client_test::unread_at_the_client_of (listener.port) == 0;
  }));

  // The job waits, holding what it answered.
  std::this_thread::sleep_for (std::chrono::seconds (3));
  const size_t answered_while_blocked = answered (job, RMT_EVENT_GET_WELL_PARAMS);
  EXPECT_LT (answered_while_blocked, 4u);
  const int64_t held_blocked_mb = held_mb (pid, start_kb);
  EXPECT_LT (held_blocked_mb, held_bound_mb);

  std::map<rmt_actor_id_t, int32_t> last_answered;
  int state_place = -1;
  for (int place = 0; place <= pipelined; ++place)
    {
      rmt_message_t message;
      ASSERT_TRUE (link->receive_raw (message).ok ());
      if (message.request_number == pipelined + 1)
        {
          EXPECT_EQ (message.peer_actor_id, 102);
          ASSERT_TRUE (message.parse_xml ().ok ());
          rmt_event_state state;
          ASSERT_TRUE (state.read (message).ok ());
          EXPECT_EQ (state.state, ORVN_STATE_PAUSED);
          state_place = place;
          continue;
        }
      ASSERT_EQ (message.peer_actor_id, 100 + message.request_number % 2);
      EXPECT_GT (message.request_number, last_answered[message.peer_actor_id]);
      last_answered[message.peer_actor_id] = message.request_number;
      EXPECT_GT (message.value_block.size, 4190000u * 8);
    }
  EXPECT_EQ (last_answered[100], pipelined);
  EXPECT_EQ (last_answered[101], pipelined - 1);
  // Behind what was taken before the question came, and one of each client.
  EXPECT_GE (state_place, 0);
  EXPECT_LE (state_place, 3);
  const int64_t held_at_end_mb = held_mb (pid, start_kb);
  EXPECT_LT (held_at_end_mb, held_bound_mb);
  std::printf ("the job held %lld MB at most while blocked, %lld MB over the whole run\n",
               static_cast<long long> (held_blocked_mb), static_cast<long long> (held_at_end_mb));
}

// The dispatcher goes while the job waits for its answers to be taken and
// more requests wait: the job sees its connection lost and ends.
TEST_F (job_without_dispatcher, a_job_waiting_for_its_answers_to_go_ends_when_its_dispatcher_goes)
{
  rmt_event_get_well_params request = well_params_request (large_answer_params);
  for (int32_t number = 1; number <= 10; ++number)
    send_from (100, request, number);
  // An answer of 32 MiB is work: on a loaded machine it takes as long as
  // it takes.
  ASSERT_TRUE (in_the_end ([&] { return answered (job, RMT_EVENT_GET_WELL_PARAMS) >= 1; })) << job.output ();
  std::this_thread::sleep_for (std::chrono::milliseconds (500));
  link.reset ();
  close (accepted);
  accepted = -1;
  EXPECT_NE (job.wait_exit (), still_active_exit_code) << job.output ();
}

// A stop that comes while an answer of 11 MiB waits to go: the job answers
// the stop and ends, and both answers reach its dispatcher, which reads
// nothing for a while (longer than two of a send's 2 s waits, shorter than
// the five without progress after which a send fails).
TEST_F (job_without_dispatcher, answers_given_before_a_stop_go_out_before_the_job_ends)
{
  rmt_event_get_well_params request = well_params_request (700);
  send_from (100, request, 1);
  rmt_event_stop stop;
  send_from (101, stop, 2);
  ASSERT_TRUE (in_the_end ([&] { return answered (job, RMT_EVENT_STOP) >= 1; })) << job.output ();
  std::this_thread::sleep_for (std::chrono::seconds (5));
  std::vector<int32_t> numbers;
  rmt_message_t message;
  while (numbers.size () < 2 && link->receive_raw (message).ok ())
    {
      if (message.request_number == -1)
        continue; // a notice
      numbers.push_back (message.request_number);
      if (message.request_number == 1)
        {
          EXPECT_GT (message.value_block.size, 2000u * 700 * 8);
        }
    }
  EXPECT_EQ (numbers, (std::vector<int32_t> {1, 2})) << job.output ();
  EXPECT_EQ (job.wait_exit (), 0);
}

// A job keeps what its requests freed for the next ones, and gives it back
// once it has gone quiet: after an answer at the bound on values (about
// 100 MB in use while it is built and written), its resident memory comes
// back to within a few MB of its start when it has served nothing for the
// pool's idle time.
TEST_F (job_without_dispatcher, a_quiet_job_gives_back_what_its_requests_freed)
{
  const int64_t start_kb = peak_memory::kb ("VmRSS:", pid);
  ASSERT_GT (start_kb, 0);
  peak_memory::reset (pid);
  rmt_event_get_well_params request = well_params_request (large_answer_params);
  send_from (100, request, 1);
  rmt_message_t answer;
  ASSERT_TRUE (link->receive_raw (answer).ok ());
  EXPECT_EQ (answer.request_number, 1);
  EXPECT_GT (answer.value_block.size, 4190000u * 8);
  EXPECT_GT (held_mb (pid, start_kb), 64);
  int64_t resident_mb = 0;
  EXPECT_TRUE (in_the_end ([&] {
    resident_mb = (peak_memory::kb ("VmRSS:", pid) - start_kb) / 1024;
    return resident_mb < 8;
  })) << resident_mb << " MB above the start";
}

// What a job's traffic took goes back idle_time after its last large
// request or answer, whatever smaller traffic goes on meanwhile: a
// monitoring program that asks a table of every well (5 parameters, 80 KB)
// as fast as the job answers it keeps none of it. The job writes a line to
// its log as it gives its free memory back; that line, not its resident
// memory, tells here, since a sanitizer's allocator keeps memory its own
// way (bench_idle_job_memory shows the resident memory of a Release job).
// The tables must move more than a MiB while the test waits, so that they
// would count as large traffic if their bytes were added up; they move
// many MiB on any machine that answers one in less than a second.
struct large_exchange_case
{
  const char *name;
  // Sends the large request as client 100, with request number 1.
  std::function<void (test_actor &)> send;
  int answered_event;
};

std::ostream &operator<< (std::ostream &out, const large_exchange_case &one)
{
  return out << one.name;
}

const large_exchange_case large_exchanges[] = {
  // 2000 wells x 200 mnemonics: an answer of 3.2 MB to a request of 12 KB.
  {"answer_by_mnemonics",
   [] (test_actor &link) {
     rmt_event_get_well_params_by_mnemonics question;
     for (int32_t well = 0; well < 2000; ++well)
       question.well_ids.push_back (well);
     question.params_to_ask.assign (200, orvn_string ("WBHP"));
     question.request_number = 1;
     link.send (question, 100, true);
   },
   RMT_EVENT_GET_WELL_PARAMS_BY_MNEMONICS},
  // The status of one well, its frame padded to 4 MiB with bytes no
  // variable names: a large request with an answer of a few hundred bytes.
  {"request_padded_to_4_mib",
   [] (test_actor &link) {
     rmt_event_get_well_statuses question;
     question.well_ids.push_back (0);
     rmt_message_t message;
     ASSERT_TRUE (question.write (message).ok ());
     std::memset (message.value_block.append_room (4 << 20), 0, 4 << 20);
     message.request_number = 1;
     ASSERT_TRUE (link.channel.send (message, 100).ok ());
   },
   RMT_EVENT_GET_WELL_STATUSES},
};

class watched_job : public job_without_dispatcher, public testing::WithParamInterface<large_exchange_case>
{
};

// The lines of a job's log but those of the requests with event id
// `left_out`: what a job did besides answering many of them.
std::string log_without (const std::string &log, int left_out)
{
  const std::string answered = "request " + std::to_string (left_out) + " answered";
  std::string kept;
  for (size_t at = 0, end = 0; at < log.size (); at = end + 1)
    {
      end = std::min (log.find ('\n', at), log.size ());
      if (log.compare (at, answered.size (), answered) != 0)
        kept.append (log, at, end + 1 - at);
    }
  return kept;
}

TEST_P (watched_job, gives_back_what_a_large_exchange_took_while_a_program_asks_tables)
{
  const auto began = std::chrono::steady_clock::now ();
  GetParam ().send (*link);
  rmt_message_t answer;
  ASSERT_TRUE (link->receive_raw (answer).ok ());
  ASSERT_EQ (answer.request_number, 1);
  const std::string answered = "request " + std::to_string (GetParam ().answered_event) + " answered";
  const std::string given_back = "free memory given back to the system";
  const auto given_back_after_the_exchange = [&] {
    const std::string log = job.output ();
    const size_t exchange = log.find (answered);
    return exchange != std::string::npos && log.find (given_back, exchange) != std::string::npos;
  };

  // Tables one after the other, the log looked at every 200 ms.
  uint64_t table_bytes = 0;
  int32_t number = 2;
  auto looked = std::chrono::steady_clock::now ();
  bool seen = false;
  const auto ask_a_table_until_given_back = [&] {
    rmt_event_get_well_params table = well_params_request (5);
    send_from (101, table, number++);
    rmt_message_t table_answer;
    if (!link->receive_raw (table_answer).ok ())
      return true;
    table_bytes += table_answer.value_block.size;
    if (std::chrono::steady_clock::now () - looked < std::chrono::milliseconds (200))
      return false;
    looked = std::chrono::steady_clock::now ();
    return seen = given_back_after_the_exchange ();
  };
  (void) in_the_end (ask_a_table_until_given_back);
  ASSERT_TRUE (seen) << "the job's log but its tables:\n" << log_without (job.output (), RMT_EVENT_GET_WELL_PARAMS);
  EXPECT_GE (std::chrono::steady_clock::now () - began, idle_memory_return_t::idle_time);
  EXPECT_GT (table_bytes, traffic_clock_t::large_bytes);
  std::printf ("%d tables of %llu bytes while the job gave back what the exchange took\n", number - 2,
               static_cast<unsigned long long> (table_bytes / uint64_t (number - 2)));
}

INSTANTIATE_TEST_SUITE_P (large_exchanges, watched_job, testing::ValuesIn (large_exchanges),
                          [] (const auto &info) { return std::string (info.param.name); });

// A job tells its dispatcher of every change of its state with a notice,
// which nobody answers: a notice goes unnumbered (-1), as the dispatcher's
// own do, so that the job keeps no number for an answer that never comes
// (one more for each change, for the rest of its life).
TEST_F (job_without_dispatcher, notices_go_unnumbered)
{
  EXPECT_EQ (opening_notice_numbers, std::vector<int32_t> ({-1, -1}));
  rmt_event_get_time_moment next;
  next.request_type = ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE;
  send_from (100, next, 1);
  auto date = link->receive_as<rmt_event_get_time_moment> ();
  ASSERT_NE (date, nullptr);
  // A run of one step: its answer, and the notices of calculating and of
  // paused again.
  rmt_event_run_to_date run;
  run.date = date->tm;
  send_from (100, run, 2);
  int notices = 0;
  bool answered_run = false;
  while (notices < 2 || !answered_run)
    {
      rmt_event_p event = link->receive_event ();
      ASSERT_NE (event, nullptr);
      if (event->id == RMT_EVENT_NOTIFICATION)
        {
          EXPECT_EQ (event->request_number, -1);
          ++notices;
          continue;
        }
      EXPECT_EQ (event->id, RMT_EVENT_RUN_TO_DATE);
      EXPECT_EQ (event->request_number, 2);
      answered_run = true;
    }
}

// A job on an example model behind a dispatcher of the test's.
class dispatched_job
{
public:
  dispatched_job (loop_kind_t kind, const std::string &model)
    : dispatcher (kind),
      job (dispatcher.folder, STAND_IN_CONSOLE_PATH, job_arguments (dispatcher, job_id, example (model)),
           job_environment ())
  {
  }

  bool registered ()
  {
    return eventually ([&] {
      std::vector<rmt_actor_id_t> ids = dispatcher.engine->registered_ids ();
      return std::find (ids.begin (), ids.end (), job_id) != ids.end ();
    });
  }

  running_dispatcher dispatcher;
  stand_in_process job;
  std::string pid = std::to_string (get_process_id (&job.holder));
};

class held_memory : public testing::TestWithParam<loop_kind_t>
{
protected:
  dispatched_job setup {GetParam (), "many_wells.data"};
  running_dispatcher &dispatcher = setup.dispatcher;
  stand_in_process &job = setup.job;
  std::string &pid = setup.pid;

  bool registered () { return setup.registered (); }
};

INSTANTIATE_TEST_SUITE_P (loops, held_memory, testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                          loop_kind_name);

// Through a dispatcher: two clients each pipeline 20 requests for 2 MiB
// answers and never read them (the dispatcher drops them once their answers
// pile up); the job answers all of them, and a third client that reads is
// answered and runs a step.
TEST_P (held_memory, clients_that_never_read_leave_the_job_to_the_others)
{
  ASSERT_TRUE (registered ()) << job.output () << job.errors ();
  test_client owner (dispatcher.connect_patient ());
  ASSERT_TRUE (owner.reaches_state (job_id, ORVN_STATE_PAUSED));
  const int64_t start_kb = peak_memory::kb ("VmRSS:", pid);
  peak_memory::reset (pid);

  constexpr int requests_per_client = 20;
  rmt_event_get_well_params request = well_params_request (131);
  std::vector<std::unique_ptr<test_client>> silent;
  for (int n = 0; n < 2; ++n)
    {
      silent.push_back (std::make_unique<test_client> (dispatcher.connect ()));
      for (int i = 0; i < requests_per_client; ++i)
        silent.back ()->actor->send (request, job_id);
    }

  EXPECT_EQ (owner.state_of (job_id), ORVN_STATE_PAUSED);
  rmt_event_get_well_params small;
  small.well_ids = {0, 1999};
  small.params_to_ask = {ORVN_API_WELL_PARAMETER__OIL_RATE};
  auto values = owner.ask (small, job_id);
  ASSERT_NE (values, nullptr);
  EXPECT_EQ (values->param_values.size (), 2u);
  rmt_event_get_time_moment start;
  auto start_date = owner.ask (start, job_id);
  ASSERT_NE (start_date, nullptr);
  rmt_event_run_to_date run;
  run.date.record () = date_after_steps (example ("many_wells.data"), start_date->tm.record (), 1);
  ASSERT_NE (owner.ask (run, job_id), nullptr);
  EXPECT_TRUE (owner.reaches_state (job_id, ORVN_STATE_PAUSED));
  EXPECT_EQ (owner.current_step (job_id), 1);
  EXPECT_TRUE (
    eventually ([&] { return answered (job, RMT_EVENT_GET_WELL_PARAMS) >= 2 * requests_per_client + 1; }));
  EXPECT_LT (held_mb (pid, start_kb), held_bound_mb);

  rmt_event_stop stop;
  ASSERT_NE (owner.ask (stop, job_id), nullptr);
  EXPECT_EQ (job.wait_exit (), 0);
}

// A request for an answer at the job's bound on values on black_oil.data:
// well parameters of 4096 wells x 1022 parameters, 4,191,230 values
// (32 MiB).
load_t answer_at_the_bound (rmt_actor_id_t job)
{
  load_t load;
  for (const size_bound_cases::size_case &c : size_bound_cases::cases ())
    if (std::string (c.name) == "well_params")
      {
        rmt_event_p request = c.request (c.under);
        load.frames.push_back (frame_of (*request, job));
        load.codes.push_back (0);
      }
  return load;
}

// Four clients send requests at their bounds to one job at once and one of
// them never reads: three ask for an answer at the bound on values, the
// fourth sends a request as long as a frame, which the job reads whole
// while it writes those answers. What the job holds at its peak stays
// within the bound, the owner is answered meanwhile and every client that
// reads gets its answer.
TEST (held_memory_of_a_shared_job, four_heavy_clients_one_never_reading_keep_the_job_within_its_bound)
{
  dispatched_job setup (loop_kind_t::tcp, "black_oil.data");
  ASSERT_TRUE (setup.registered ()) << setup.job.output () << setup.job.errors ();
  test_client owner (setup.dispatcher.connect_patient ());
  ASSERT_TRUE (owner.reaches_state (job_id, ORVN_STATE_PAUSED));
  const int64_t start_kb = peak_memory::kb ("VmRSS:", setup.pid);
  peak_memory::reset (setup.pid);

  const load_t answer = answer_at_the_bound (job_id);
  const load_t longest = load_at_the_bounds (job_id, 0);
  std::vector<std::unique_ptr<loading_client>> clients;
  clients.push_back (std::make_unique<loading_client> (setup.dispatcher, longest, reading_t {false}));
  for (int n = 0; n < 3; ++n)
    clients.push_back (std::make_unique<loading_client> (setup.dispatcher, answer, reading_t {}));
  for (const std::unique_ptr<loading_client> &client : clients)
    client->start ();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ (owner.state_of (job_id), ORVN_STATE_PAUSED);
  for (size_t n = 1; n < clients.size (); ++n)
    EXPECT_TRUE (clients[n]->all_answered ());
  EXPECT_EQ (owner.state_of (job_id), ORVN_STATE_PAUSED);

  const int64_t held = held_mb (setup.pid, start_kb);
  EXPECT_LT (held, held_bound_mb);
  std::printf ("the job held %lld MB at most\n", static_cast<long long> (held));
}

}
