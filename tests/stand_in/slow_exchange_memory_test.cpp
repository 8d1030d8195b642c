// A stand-in job gives back what an exchange took idle_time after the
// exchange's last byte, however slowly its tail moved and whatever the
// sizes of its frames: a request whose last part trickles in, an answer
// whose end its client takes slowly, answers under a MiB each that pile up
// while their client takes them late. The job writes a line to its log as
// it gives its free memory back; that line tells here, since a sanitizer's
// allocator keeps memory its own way (bench_slow_exchanges shows the
// resident memory of a Release job in these cases).

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dispatcher/rmt_server_pipe_loop.h"
#include "events/well_query_events.h"
#include "protocol/transport/local_socket.h"
#include "protocol/transport/pipe_instance.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/wire/wire_frame.h"
#include "stand_in/memory_pool.h"
#include "stand_in_process_support.h"
#include "support/held_port.h"
#include "support/paced_socket.h"

using namespace stand_in_test;

namespace
{

using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr rmt_actor_id_t job_id = 3;
constexpr size_t mib = 1024 * 1024;

enum class stream_t
{
  tcp,
  local,
};

// Where the test listens for the job as its dispatcher: a TCP port of the
// loopback, or a local socket named as the local dispatcher names its
// pipe.
class dispatcher_listener
{
public:
  explicit dispatcher_listener (stream_t kind_) : kind (kind_)
  {
    if (kind == stream_t::tcp)
      {
        tcp = std::make_unique<client_test::held_port> (0);
        EXPECT_TRUE (tcp->held);
        return;
      }
    pipe_name = make_local_pipe_name ();
    EXPECT_TRUE (local_socket_path (pipe_name, path).ok ());
    EXPECT_TRUE (local_socket_listen (path, local).ok ());
  }
  dispatcher_listener (const dispatcher_listener &) = delete;
  dispatcher_listener &operator= (const dispatcher_listener &) = delete;
  ~dispatcher_listener ()
  {
    if (kind == stream_t::local)
      {
        close_socket (local);
        local_socket_remove (path);
      }
  }

  // The options that point a job here.
  std::vector<std::string> job_options () const
  {
    if (kind == stream_t::tcp)
      return {"--dispatcher-task-port=" + std::to_string (tcp->port), "--dispatcher-ip=127.0.0.1"};
    return {"--dispatcher-task-port=-1", "--dispatcher-ip=" + pipe_name};
  }

  // The next connection (-1 when none came within 20 s).
  socket_handle_t accept_one ()
  {
    pollfd ready {kind == stream_t::tcp ? tcp->socket : local, POLLIN, 0};
    if (poll (&ready, 1, 20000) != 1)
      return invalid_socket_handle;
    if (kind == stream_t::tcp)
      return accept (tcp->socket, nullptr, nullptr);
    socket_handle_t accepted = invalid_socket_handle;
    return local_socket_accept (local, accepted).ok () ? accepted : invalid_socket_handle;
  }

  // A transport over an accepted connection, as the test's end of it.
  std::unique_ptr<abstract_transport> transport_of (socket_handle_t accepted)
  {
    if (kind == stream_t::tcp)
      {
        auto transport = std::make_unique<tcp_transport_t> ();
        transport->attach_borrowed_socket (accepted);
        return transport;
      }
    instance.pipe = accepted;
    auto transport = std::make_unique<pipe_transport_t> ();
    transport->attach_instance (instance);
    return transport;
  }

private:
  stream_t kind;
  std::unique_ptr<client_test::held_port> tcp;
  std::string pipe_name;
  std::string path;
  socket_handle_t local = invalid_socket_handle;
  pipe_instance_t instance;
};

// How many times the job's log says it gave its memory back.
size_t given_back_count (const stand_in_process &job)
{
  const std::string line = "free memory given back to the system";
  const std::string log = job.output ();
  size_t count = 0;
  for (size_t at = log.find (line); at != std::string::npos; at = log.find (line, at + 1))
    ++count;
  return count;
}

// The job's side of the test's connection, registered; what the case does
// on it comes after.
struct job_link
{
  socket_handle_t socket = invalid_socket_handle;
  std::unique_ptr<test_actor> actor;
};

struct slow_exchange_case
{
  const char *name;
  stream_t stream;
  // Moves the exchange over the link as client 100; returns false when it
  // could not.
  std::function<bool (job_link &)> exchange;
};

std::ostream &operator<< (std::ostream &out, const slow_exchange_case &one)
{
  return out << one.name;
}

// A question for the status of one well whose frame a client padded to 2
// MiB with bytes no variable names; its last 512 KiB come at 40 KiB a
// second (12.8 s), after the rest at once. The job's short answer is read.
bool request_with_a_slow_tail (job_link &link)
{
  rmt_event_get_well_statuses question;
  question.well_ids = {0};
  rmt_message_t message;
  if (!question.write (message).ok ())
    return false;
  std::memset (message.value_block.append_room (2 * mib), 0, 2 * mib);
  message.request_number = 1;
  packed_buffer frame;
  if (!append_frame (frame, message, 100).ok ())
    return false;
  const size_t tail = 512 * 1024;
  const size_t head = size_t (frame.size) - tail;
  if (!paced_socket::send_all (link.socket, frame.storage, head)
      || !paced_socket::send_all (link.socket, frame.storage + head, tail, 40 * 1024))
    return false;
  rmt_message_t answer;
  return link.actor->receive_raw (answer).ok () && answer.request_number == 1;
}

// 2000 wells x 200 mnemonics: an answer of 3.2 MB to a request of 12 KB,
// whose last 1.4 MiB the client takes at 80 KiB a second (18 s).
bool answer_with_a_slow_tail (job_link &link)
{
  rmt_event_get_well_params_by_mnemonics question;
  for (int32_t well = 0; well < 2000; ++well)
    question.well_ids.push_back (well);
  question.params_to_ask.assign (200, orvn_string ("WBHP"));
  question.request_number = 1;
  link.actor->send (question, 100, true);
  std::vector<unsigned char> header (frame_header_size);
  for (size_t done = 0; done < header.size ();)
    {
      const ssize_t got = ::recv (link.socket, header.data () + done, header.size () - done, 0);
      if (got <= 0)
        return false;
      done += size_t (got);
    }
  frame_header_t fields;
  if (!read_frame_header (header.data (), default_max_frame_body_length, fields) || fields.request_number != 1)
    return false;
  const size_t body = size_t (fields.body_length);
  const size_t tail = std::min (body, mib * 14 / 10);
  return paced_socket::drop_exactly (link.socket, body - tail) && paced_socket::drop_exactly (link.socket, tail, 80 * 1024);
}

// 24 requests for a table of 2000 wells x 59 parameters, one every 50 ms
// (so that the job answers each by itself, not several in one write):
// answers of 0.9 MiB each, 21 MiB, of which all but what the system's
// buffers hold pile up in the job. The client takes one answer every 3 s
// (so that the job's writes never wait as long as its bound on waits
// without progress) until 15 s after it began to ask, then the rest at
// once.
bool answers_taken_late (job_link &link)
{
  constexpr int32_t answers = 24;
  rmt_event_get_well_params table;
  for (int32_t well = 0; well < 2000; ++well)
    table.well_ids.push_back (well);
  table.params_to_ask.assign (59, ORVN_API_WELL_PARAMETER__BHP);
  const clock_type::time_point asked = clock_type::now ();
  for (int32_t number = 1; number <= answers; ++number)
    {
      table.request_number = number;
      link.actor->send (table, 100, true);
      std::this_thread::sleep_for (milliseconds (50));
    }
  clock_type::time_point next_answer = asked;
  for (int32_t number = 1; number <= answers; ++number)
    {
      if (next_answer < asked + std::chrono::seconds (15))
        {
          next_answer += std::chrono::seconds (3);
          std::this_thread::sleep_until (next_answer);
        }
      rmt_message_t answer;
      if (!link.actor->receive_raw (answer).ok () || answer.request_number != number
          || answer.value_block.size < 2000u * 59 * 8)
        return false;
    }
  return true;
}

const slow_exchange_case slow_exchanges[] = {
  {"request_with_a_slow_tail", stream_t::tcp, request_with_a_slow_tail},
  {"answer_with_a_slow_tail", stream_t::local, answer_with_a_slow_tail},
  {"answers_taken_late", stream_t::tcp, answers_taken_late},
};

// The test plays the job's dispatcher, over the case's stream: it accepts
// the job's connection and registers it, then moves the case's exchange.
class slow_exchange : public testing::TestWithParam<slow_exchange_case>
{
protected:
  static inline temp_folder temporary;
  dispatcher_listener listener {GetParam ().stream};
  stand_in_process job {temporary, STAND_IN_CONSOLE_PATH, job_arguments ()};
  job_link link;

  std::vector<std::string> job_arguments () const
  {
    std::vector<std::string> arguments {"--no-gui", "--queue-id=" + std::to_string (job_id)};
    for (const std::string &option : listener.job_options ())
      arguments.push_back (option);
    arguments.push_back (example ("many_wells.data"));
    return arguments;
  }

  void SetUp () override
  {
    register_event_groups ();
    link.socket = listener.accept_one ();
    ASSERT_GE (link.socket, 0) << job.output () << job.errors ();
    // Waits for what the job's work gives as long as it takes; the
    // watchdog ends a test that hangs.
    link.actor = std::make_unique<test_actor> (listener.transport_of (link.socket), false);
    auto registration = link.actor->receive_as<rmt_event_register_actor> ();
    ASSERT_NE (registration, nullptr);
    registration->is_answer = true;
    registration->dispatcher_api_version = Orvapi_version_t (0, 9);
    registration->dispatcher_orvn_version = "test";
    link.actor->send (*registration, rmt_dispatcher_actor_id, true);
    // Opening, then paused.
    for (int i = 0; i < 2; ++i)
      ASSERT_NE (link.actor->receive_as<rmt_event_notification> (), nullptr);
  }

  void TearDown () override
  {
    link.actor.reset ();
    if (link.socket >= 0)
      close (link.socket);
  }
};

// Each exchange lasts longer than idle_time, so that a give-back counted
// from an earlier moment (the job's start, or a call of the exchange's
// beginning) comes before its last byte: the one after its last byte is
// the exchange's own, within idle_time and 5 s of that byte (the job's
// loop looks every 100 ms). The job still answers afterwards.
TEST_P (slow_exchange, gives_back_what_it_took_within_idle_time_of_its_last_byte)
{
  ASSERT_TRUE (GetParam ().exchange (link)) << job.output () << job.errors ();
  const clock_type::time_point last_byte = clock_type::now ();
  const size_t given_back_before = given_back_count (job);
  const auto latest = idle_memory_return_t::idle_time + std::chrono::seconds (5);
  bool given_back = false;
  while (!given_back && clock_type::now () - last_byte < latest)
    {
      std::this_thread::sleep_for (milliseconds (100));
      given_back = given_back_count (job) > given_back_before;
    }
  EXPECT_TRUE (given_back) << "no give-back within " << latest.count () << " s of the exchange's last byte; the job's "
                           << "log:\n"
                           << job.output ();
  rmt_event_state question;
  question.request_number = 1000;
  link.actor->send (question, 100, true);
  EXPECT_NE (link.actor->receive_as<rmt_event_state> (), nullptr) << job.output ();
}

INSTANTIATE_TEST_SUITE_P (exchanges, slow_exchange, testing::ValuesIn (slow_exchanges),
                          [] (const auto &info) { return std::string (info.param.name); });

}
