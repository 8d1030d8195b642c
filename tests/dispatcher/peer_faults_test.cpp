#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "dispatcher_test_support.h"
#include "events/job_control_events.h"
#include "foundation/build_info.h"
#include "protocol/transport/local_socket.h"
#include "protocol/wire/wire_frame.h"

using namespace dispatcher_test;

// Peers that misbehave on the byte stream: they stall in the middle of a
// frame, trickle one, or stop reading. None of them may hold up the others.
namespace
{

// Generous bound on work that takes well under a second when nobody is held
// up; only a dispatcher that waits on a stalled peer comes near it.
constexpr auto watchdog = std::chrono::seconds (60);

// The bytes of one whole frame of the event addressed to `receiver`, its
// value block padded with `padding` bytes that nobody reads.
std::vector<unsigned char> frame_of (rmt_event_t &event, rmt_actor_id_t receiver, int32_t number,
                                     size_t padding = 0)
{
  return padded_frame (event, receiver, number, padding);
}

// Writes all the bytes on the actor's transport.
bool send_bytes (test_actor &actor, const unsigned char *data, size_t count)
{
  size_t done = 0;
  while (done < count)
    {
      int32_t sent = 0;
      rmt_error_t result = actor.transport->send (data + done, static_cast<int32_t> (count - done), sent);
      if (!result.ok () && result.code != transport_nothing_moved)
        return false;
      done += static_cast<size_t> (sent);
    }
  return true;
}

// The job reads the next request forwarded to it and answers it with
// `count` as its count, padded with `padding` bytes; false when no request
// came.
bool answer_next (test_actor &job, int32_t count, size_t padding = 0)
{
  rmt_message_t forwarded;
  if (!job.receive_raw (forwarded).ok () || !forwarded.parse_xml ().ok ())
    return false;
  rmt_event_get_objects_count answer;
  if (!answer.read (forwarded).ok ())
    return false;
  answer.objects_count = count;
  std::vector<unsigned char> frame = frame_of (answer, answer.peer_actor_id, answer.request_number, padding);
  return send_bytes (job, frame.data (), frame.size ());
}

// `count` requests from the client to the job, each answered by the job:
// true when every answer came back to the client.
bool round_trips (test_actor &client, test_actor &job, rmt_actor_id_t job_id, int count)
{
  for (int i = 0; i < count; ++i)
    {
      rmt_event_get_objects_count request;
      int32_t number = client.send (request, job_id);
      if (!answer_next (job, i))
        return false;
      auto received = client.receive_as<rmt_event_get_objects_count> ();
      if (!received || received->request_number != number || received->objects_count != i)
        return false;
    }
  return true;
}

// "<loop>_<case>": the names of tests over a loop kind and a table of
// named cases.
const auto loop_and_case_name = [] (const auto &info) {
  return std::string (std::get<0> (info.param) == loop_kind_t::tcp ? "tcp_" : "local_socket_")
         + std::get<1> (info.param).name;
};

class peer_faults : public testing::TestWithParam<loop_kind_t>
{
};

INSTANTIATE_TEST_SUITE_P (loops, peer_faults, testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                          loop_kind_name);

TEST_P (peer_faults, stalled_and_trickling_peers_hold_nobody_up)
{
  running_dispatcher dispatcher (GetParam ());
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  // Half a frame, then silence.
  auto stalled = dispatcher.connect ();
  rmt_event_get_self_actor_id stalled_query;
  std::vector<unsigned char> stalled_frame = frame_of (stalled_query, rmt_dispatcher_actor_id, 1, 200);
  const size_t half = stalled_frame.size () / 2;
  ASSERT_TRUE (send_bytes (*stalled, stalled_frame.data (), half));

  // One byte every 100 ms of a frame that would take minutes.
  auto trickler = dispatcher.connect ();
  rmt_event_get_self_actor_id trickled_query;
  std::vector<unsigned char> trickled_frame = frame_of (trickled_query, rmt_dispatcher_actor_id, 2, 3000);
  std::atomic<bool> stop_trickling {false};
  std::atomic<size_t> trickled {0};
  std::thread trickling ([&] {
    while (!stop_trickling && trickled + 1 < trickled_frame.size ())
      {
        if (!send_bytes (*trickler, &trickled_frame[trickled], 1))
          return;
        ++trickled;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
      }
  });
  ASSERT_TRUE (eventually ([&] { return trickled >= 3; }));

  auto exchange = std::async (std::launch::async, [&] { return round_trips (*client, *job, 12, 20); });
  bool finished = exchange.wait_for (watchdog) == std::future_status::ready;
  stop_trickling = true;
  trickling.join ();
  ASSERT_TRUE (finished) << "calls held up by a stalled peer";
  EXPECT_TRUE (exchange.get ());

  // Both frames are answered once they are complete.
  ASSERT_TRUE (send_bytes (*stalled, stalled_frame.data () + half, stalled_frame.size () - half));
  ASSERT_TRUE (send_bytes (*trickler, &trickled_frame[trickled], trickled_frame.size () - trickled));
  for (test_actor *actor : {stalled.get (), trickler.get ()})
    {
      auto answer = actor->receive_as<rmt_event_get_self_actor_id> ();
      ASSERT_NE (answer, nullptr);
      EXPECT_EQ (answer->actor_id, rmt_no_actor_id);
    }
}

// Requests from a client to a job, `per_write` frames of `padding` bytes
// of padding written at a time, each frame with the client's next request
// number.
class padded_requests
{
public:
  padded_requests (test_actor &client_, rmt_actor_id_t job, size_t padding, int per_write_ = 1)
    : client (client_), per_write (per_write_)
  {
    rmt_event_get_objects_count request;
    frame = frame_of (request, job, 0, padding);
  }

  size_t write_size () const { return frame.size () * size_t (per_write); }

  bool send ()
  {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < per_write; ++i)
      {
        frame_header_t header;
        EXPECT_TRUE (read_frame_header (frame.data (), default_max_frame_body_length, header));
        header.request_number = client.next_request++;
        write_frame_header (frame.data (), header);
        sent.push_back (header.request_number);
        bytes.insert (bytes.end (), frame.begin (), frame.end ());
      }
    return send_bytes (client, bytes.data (), bytes.size ());
  }

  test_actor &client;
  int per_write;
  std::vector<unsigned char> frame;
  std::vector<int32_t> sent;
};

// The job reads the next forwarded request and answers it: true when it
// came from the client (-4) with that number. The answer is made once and
// sent again with each number.
bool forwarded_and_answered (test_actor &job, int32_t number)
{
  static const std::vector<unsigned char> made = [] {
    rmt_event_get_objects_count answer;
    return frame_of (answer, -4, 0);
  }();
  rmt_message_t forwarded;
  if (!job.receive_raw (forwarded).ok () || forwarded.request_number != number || forwarded.peer_actor_id != -4)
    return false;
  std::vector<unsigned char> frame = made;
  frame_header_t header;
  EXPECT_TRUE (read_frame_header (frame.data (), default_max_frame_body_length, header));
  header.request_number = number;
  write_frame_header (frame.data (), header);
  return send_bytes (job, frame.data (), frame.size ());
}

// A thread that works on an actor's connection. Joined on destruction,
// after closing the connection when the thread has not ended by then (a
// test that failed early), so that it does not wait on the connection for
// ever.
class actor_thread
{
public:
  template <class Work>
  actor_thread (test_actor &actor_, Work work) : actor (actor_), thread ([this, work] {
      work ();
      done = true;
    })
  {
  }
  ~actor_thread ()
  {
    if (!done)
      actor.transport->close ();
    join ();
  }
  void join ()
  {
    if (thread.joinable ())
      thread.join ();
  }

private:
  test_actor &actor;
  std::atomic<bool> done {false};
  std::thread thread;
};

// Reads `count` messages on a thread of its own, noting their request
// numbers in the order they came.
class answer_reader
{
public:
  answer_reader (test_actor &client, size_t count)
    : reading (client, [this, &client, count] {
        for (size_t i = 0; i < count; ++i)
          {
            rmt_message_t message;
            if (!client.receive_raw (message).ok ())
              return;
            numbers.push_back (message.request_number);
          }
      })
  {
  }

  std::vector<int32_t> take ()
  {
    reading.join ();
    return numbers;
  }

private:
  std::vector<int32_t> numbers;
  actor_thread reading;
};

// How the client floods a job that does not read.
struct flood_case
{
  const char *name;
  uint64_t bound;
  size_t padding;
  int per_write;
  // Bytes sent in all: far more than the dispatcher may keep for the job
  // and the sockets on the way can hold.
  uint64_t total;
};

class job_that_stops_reading : public testing::TestWithParam<std::tuple<loop_kind_t, flood_case>>
{
};

// A job busy with something long does not read: the dispatcher keeps what
// is sent to it up to its bound and then stops reading the client that
// sends it, whose socket pushes back. The job is never dropped, the client
// loses nothing, and another client and job go on meanwhile. Once the job
// reads, every request comes to it whole and in order, and every answer
// back.
TEST_P (job_that_stops_reading, holds_back_its_senders_and_is_kept)
{
  const auto &[kind, shape] = GetParam ();
  running_dispatcher dispatcher (kind, shape.bound);
  auto client = dispatcher.connect ();
  auto sleeper = dispatcher.connect ();
  auto other_client = dispatcher.connect ();
  auto other_job = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  other_client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (sleeper->join (rmt_actor_type_t::JOB, 12), 12);
  ASSERT_EQ (other_job->join (rmt_actor_type_t::JOB, 13), 13);

  padded_requests requests (*client, 12, shape.padding, shape.per_write);
  const size_t writes = static_cast<size_t> (shape.total / requests.write_size ());
  std::atomic<size_t> written {0};
  std::atomic<bool> failed {false};
  std::vector<int32_t> numbers;
  for (size_t i = 0; i < writes * size_t (shape.per_write); ++i)
    numbers.push_back (client->next_request + int32_t (i));
  actor_thread flooding (*client, [&] {
    for (size_t i = 0; i < writes && !failed; ++i, ++written)
      failed = !requests.send ();
  });

  // The flood stops short of its end, held back (it is far longer than
  // all that may wait on its way), or the dispatcher took it all.
  size_t seen = 0;
  bool still = false;
  while (written < writes && !still)
    {
      seen = written;
      std::this_thread::sleep_for (std::chrono::milliseconds (500));
      still = written == seen;
    }
  EXPECT_LT (written.load (), writes) << "nothing held the client back";
  EXPECT_TRUE (round_trips (*other_client, *other_job, 13, 3));
  EXPECT_TRUE (dispatcher.engine->disconnected_ids ().empty ());

  answer_reader answers (*client, numbers.size ());
  for (int32_t number : numbers)
    ASSERT_TRUE (forwarded_and_answered (*sleeper, number)) << number;
  flooding.join ();
  EXPECT_FALSE (failed.load ());
  EXPECT_EQ (answers.take (), numbers);
  client->expect_nothing_pending ();
  EXPECT_TRUE (round_trips (*other_client, *other_job, 13, 3));
  EXPECT_TRUE (dispatcher.engine->disconnected_ids ().empty ());
  EXPECT_EQ (dispatcher.log ().find ("closing connection"), std::string::npos) << dispatcher.log ();
}

const flood_case flood_cases[] = {
  {"large_frames", 8 * 1024 * 1024, 64 * 1024, 1, 64 * 1024 * 1024},
  // Small frames that come together go to their receiver together.
  {"small_frames", 1024 * 1024, 2 * 1024, 8, 32 * 1024 * 1024},
};

INSTANTIATE_TEST_SUITE_P (loops, job_that_stops_reading,
                          testing::Combine (testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                                            testing::ValuesIn (flood_cases)),
                          loop_and_case_name);

// For outcomes that come after a time-out of the dispatcher, which a loaded
// machine may serve late.
template <class Condition>
bool in_the_end (Condition condition)
{
  return eventually (condition, watchdog);
}

// Waits until the count stops growing for half a second.
void wait_until_still (const std::atomic<size_t> &count)
{
  size_t seen = 0;
  do
    {
      seen = count;
      std::this_thread::sleep_for (std::chrono::milliseconds (500));
    }
  while (count != seen);
}

// A client that sends padded requests to `job` on a thread of its own as
// fast as the dispatcher takes them, from its making (which returns once
// the dispatcher has stopped taking them) until its end, which hangs it up.
class flood
{
public:
  flood (test_actor &flooder_, rmt_actor_id_t job, size_t padding)
    : flooder (flooder_), requests (flooder_, job, padding), sending (flooder_, [this] {
        while (!stop && requests.send ())
          ++written;
      })
  {
    settled ();
  }
  ~flood ()
  {
    stop = true;
    flooder.transport->close ();
  }
  // How many requests it has written, once that stopped growing.
  size_t settled ()
  {
    wait_until_still (written);
    return written;
  }

private:
  test_actor &flooder;
  padded_requests requests;
  std::atomic<bool> stop {false};
  std::atomic<size_t> written {0};
  actor_thread sending;
};

// The job reads `count` requests and answers each with `padding` bytes of
// padding; false when a request did not come.
bool answer_padded (test_actor &job, int count, size_t padding)
{
  for (int i = 0; i < count; ++i)
    if (!answer_next (job, i, padding))
      return false;
  return true;
}

// A client that asks and then takes nothing, while more waits for it than
// its socket holds, is closed once the stalled-reader time-out has passed;
// its job and the other client go on.
TEST_P (peer_faults, client_that_takes_nothing_is_closed_after_its_time_alone)
{
  running_dispatcher dispatcher (GetParam (), 1024 * 1024, {}, 0, 300);
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  auto other_client = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);
  other_client->join (rmt_actor_type_t::CLIENT);

  constexpr int requests = 24;
  padded_requests asked (*client, 12, 0);
  for (int i = 0; i < requests; ++i)
    ASSERT_TRUE (asked.send ());
  ASSERT_TRUE (answer_padded (*job, requests, 1024 * 1024));

  ASSERT_TRUE (in_the_end ([&] { return !dispatcher.engine->disconnected_ids ().empty (); }));
  EXPECT_EQ (dispatcher.engine->disconnected_ids (), std::vector<rmt_actor_id_t> {-4});
  const std::string log = dispatcher.log ();
  EXPECT_NE (log.find ("closing connection with id 0: client on "), std::string::npos) << log;
  EXPECT_NE (log.find ("has taken nothing of what is sent to it for 300 ms ("), std::string::npos) << log;
  EXPECT_TRUE (round_trips (*other_client, *job, 12, 3));
}

// How a client reads what waits for it: `bytes` every `every_ms`.
struct reading_pace
{
  const char *name;
  int32_t bytes;
  int every_ms;
  // Whether the dispatcher closes it as one that takes nothing.
  bool closed;
};

class slow_reader : public testing::TestWithParam<std::tuple<loop_kind_t, reading_pace>>
{
};

// The dispatcher sees what a client takes leave its socket, which the
// client's system lets happen in steps: over TCP once the client has read
// enough of its receive buffer for its system to reopen the window, at
// most what the buffer holds (the test fixes it at 64 KiB, so that it does
// not grow with the reading as it would by default, up to tcp_rmem's
// maximum); over the local socket a piece of one of the dispatcher's sends
// (at most 36.5 KiB with 4 KiB pages). A client that reads less than a step
// within the stalled-reader time-out (2 s here) is closed as one that
// takes nothing; one that reads four steps in it (64 KiB twice a second)
// stays however long it takes to read what waits, and the job stays.
TEST_P (slow_reader, is_closed_only_when_it_reads_less_than_a_step_in_the_time_out)
{
  const auto &[kind, pace] = GetParam ();
  constexpr int32_t timeout_ms = 2000;
  running_dispatcher dispatcher (kind, 1024 * 1024, {}, 0, timeout_ms);
  auto client = dispatcher.connect_with_receive_buffer (32 * 1024);
  auto job = dispatcher.connect ();
  ASSERT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  constexpr int requests = 8;
  padded_requests asked (*client, 12, 0);
  for (int i = 0; i < requests; ++i)
    ASSERT_TRUE (asked.send ());

  // The client reads from before its answers come.
  std::atomic<bool> stop {false};
  std::atomic<bool> lost {false};
  actor_thread reading (*client, [&] {
    std::vector<unsigned char> buffer (size_t (pace.bytes));
    while (!stop)
      {
        int32_t done = 0;
        while (done < pace.bytes && !stop)
          {
            int32_t received = 0;
            rmt_error_t result = client->transport->receive (buffer.data () + done, pace.bytes - done, received);
            if (!result.ok () && result.code != transport_nothing_moved)
              {
                lost = true;
                return;
              }
            done += received;
          }
        std::this_thread::sleep_for (std::chrono::milliseconds (pace.every_ms));
      }
  });
  // 32 MiB wait for the client, more than it reads in the test.
  ASSERT_TRUE (answer_padded (*job, requests, 4 * 1024 * 1024));
  auto closed = [&] { return !dispatcher.engine->disconnected_ids ().empty (); };
  if (pace.closed)
    {
      ASSERT_TRUE (in_the_end (closed));
      EXPECT_EQ (dispatcher.engine->disconnected_ids (), std::vector<rmt_actor_id_t> {-4});
    }
  else
    {
      // Four time-outs.
      std::this_thread::sleep_for (std::chrono::milliseconds (4 * timeout_ms));
      EXPECT_FALSE (closed ()) << dispatcher.log ();
      EXPECT_FALSE (lost.load ());
    }
  stop = true;
  client->transport->close ();
  reading.join ();
  auto other = dispatcher.connect ();
  other->join (rmt_actor_type_t::CLIENT);
  EXPECT_TRUE (round_trips (*other, *job, 12, 1));
}

const reading_pace reading_paces[] = {
  {"a_few_bytes_a_second", 64, 200, true},
  {"a_step_twice_a_second", 64 * 1024, 500, false},
};

INSTANTIATE_TEST_SUITE_P (loops, slow_reader,
                          testing::Combine (testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                                            testing::ValuesIn (reading_paces)),
                          loop_and_case_name);

// A client that reads its answers late, long after it asked: the answers
// that would make more wait for it than the dispatcher keeps for one peer
// are refused in their place (32, naming the sizes), the others come whole.
// Neither it nor its job is dropped.
TEST_P (peer_faults, answers_past_what_waits_for_a_late_reader_are_refused)
{
  constexpr uint64_t bound = 1024 * 1024;
  running_dispatcher dispatcher (GetParam (), bound);
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  // Three answers fit into bound + the largest frame, with room for what
  // the sockets hold; the fourth does not.
  constexpr size_t answer_padding = 20 * 1024 * 1024;
  constexpr int requests = 4;
  padded_requests asked (*client, 12, 0);
  for (int i = 0; i < requests; ++i)
    ASSERT_TRUE (asked.send ());
  ASSERT_TRUE (answer_padded (*job, requests, answer_padding));
  ASSERT_TRUE (in_the_end ([&] { return dispatcher.log ().find ("did not keep an answer of") != std::string::npos; }))
    << dispatcher.log ();

  for (int i = 0; i < requests; ++i)
    {
      SCOPED_TRACE (i);
      rmt_event_p event = client->receive_event ();
      ASSERT_NE (event, nullptr);
      EXPECT_EQ (event->request_number, asked.sent[size_t (i)]);
      EXPECT_EQ (event->peer_actor_id, 12);
      auto *error = dynamic_cast<rmt_event_error *> (event.get ());
      if (i < 3)
        {
          auto *answer = dynamic_cast<rmt_event_get_objects_count *> (event.get ());
          ASSERT_NE (answer, nullptr);
          EXPECT_EQ (answer->objects_count, i);
          continue;
        }
      ASSERT_NE (error, nullptr);
      EXPECT_EQ (error->error.code, RMT_ERROR_DISPATCHER_SEND_ERROR);
      EXPECT_NE (std::string (error->error.description ()).find ("did not keep an answer of "), std::string::npos)
        << error->error.description ();
    }
  client->expect_nothing_pending ();
  EXPECT_TRUE (round_trips (*client, *job, 12, 3));
  EXPECT_TRUE (dispatcher.engine->disconnected_ids ().empty ());
}

// A job (12) that reads nothing until told, a client (-4) to flood it and
// another client (-5), connected in that order: the job first, so that
// each turn of the loop gives its room before the clients ask.
struct job_and_two_clients
{
  explicit job_and_two_clients (running_dispatcher &dispatcher)
    : job (dispatcher.connect ()), flooder (dispatcher.connect ()), client (dispatcher.connect ())
  {
  }

  // Registers the three; false (a test failure) when one was refused.
  bool join ()
  {
    const rmt_actor_id_t job_id = job->join (rmt_actor_type_t::JOB, 12);
    const rmt_actor_id_t flooder_id = flooder->join (rmt_actor_type_t::CLIENT);
    const rmt_actor_id_t client_id = client->join (rmt_actor_type_t::CLIENT);
    EXPECT_EQ (job_id, 12);
    EXPECT_EQ (flooder_id, -4);
    EXPECT_EQ (client_id, -5);
    return job_id == 12 && flooder_id == -4 && client_id == -5;
  }

  // The job reads up to the other client's first frame, at most `most`
  // frames: how many it read, that one included; 0 when it did not come.
  size_t frames_up_to_the_clients (size_t most)
  {
    for (size_t read = 1; read <= most; ++read)
      {
        rmt_message_t forwarded;
        if (!job->receive_raw (forwarded).ok ())
          {
            ADD_FAILURE () << "the job's connection failed";
            return 0;
          }
        if (forwarded.peer_actor_id == -5)
          return read;
      }
    return 0;
  }

  std::unique_ptr<test_actor> job, flooder, client;
};

// A client held back (what it sends goes to a job that does not read, and
// another client has filled what may wait for the job) that hangs up keeps
// what it sent: its request reaches the job once the job reads, and only
// then does its connection close; the job and the other client stay.
TEST_P (peer_faults, client_held_back_that_hangs_up_is_closed_once_what_it_sent_went)
{
  running_dispatcher dispatcher (GetParam (), 1024 * 1024);
  job_and_two_clients peers (dispatcher);
  ASSERT_TRUE (peers.join ());

  flood flooding (*peers.flooder, 12, 64 * 1024);
  padded_requests request (*peers.client, 12, 0);
  ASSERT_TRUE (request.send ());
  peers.client->transport->close ();
  ASSERT_TRUE (in_the_end ([&] {
    return dispatcher.log ().find ("have closed connection while its input was held back") != std::string::npos;
  }));
  EXPECT_TRUE (dispatcher.engine->disconnected_ids ().empty ());
  const size_t ahead = flooding.settled () + 1;
  ASSERT_NE (peers.frames_up_to_the_clients (4 * ahead + 65), 0u) << "the request of the client that went was lost";
  ASSERT_TRUE (in_the_end ([&] { return !dispatcher.engine->disconnected_ids ().empty (); }));
  EXPECT_EQ (dispatcher.engine->disconnected_ids (), std::vector<rmt_actor_id_t> {-5});
}

// Clients held back by a job that has too much waiting go on in the order
// they began to wait: one that keeps sending does not keep out another
// client's request, which reaches the job right behind what waited before
// it, not behind the whole flood.
TEST_P (peer_faults, held_back_clients_take_turns)
{
  running_dispatcher dispatcher (GetParam (), 1024 * 1024);
  job_and_two_clients peers (dispatcher);
  ASSERT_TRUE (peers.join ());

  // Frames large enough that the few the dispatcher takes from one peer in
  // a turn fill any room the job makes.
  flood flooding (*peers.flooder, 12, 512 * 1024);
  padded_requests request (*peers.client, 12, 0);
  ASSERT_TRUE (request.send ());
  // At most what the flooder had written so far can be ahead of the request.
  const size_t ahead = flooding.settled () + 1;
  const size_t before = peers.frames_up_to_the_clients (4 * ahead + 65);
  ASSERT_NE (before, 0u) << "the flood kept the request out";
  EXPECT_LE (before, ahead + 1);
}

// A client that pipelines at a job that does not read gets little of its
// flood into the dispatcher: its next frame waits in it while more than
// about one frame waits for the job up to the end of its last. So another
// client's request reaches the job behind a few frames of the flood, not
// behind the tens of them that the dispatcher's bound for the job would
// hold. Over the local socket, whose buffers in the kernel hold less than a
// frame (loopback TCP's hold tens of megabytes, out of the dispatcher's
// reach).
TEST (pipelining_client, leaves_another_client_behind_a_few_of_its_frames)
{
  running_dispatcher dispatcher (loop_kind_t::local_socket);
  job_and_two_clients peers (dispatcher);
  ASSERT_TRUE (peers.join ());

  const size_t padding = 512 * 1024;
  flood flooding (*peers.flooder, 12, padding);
  padded_requests request (*peers.client, 12, 0);
  ASSERT_TRUE (request.send ());
  const size_t written = flooding.settled ();
  // 64 MiB would hold 128 frames; the client's share is 1 MiB.
  const size_t share_frames = rmt_server::max_client_share / padding + 1;
  const size_t before = peers.frames_up_to_the_clients (written + 1);
  ASSERT_NE (before, 0u);
  EXPECT_LE (before, share_frames + 4) << "of " << written << " frames of the flood";
}

// A job that answers and goes while clients' requests wait for it (another
// client floods it; its socket holds what it did not read, so the system
// resets its connection): its answer still reaches the client that asked,
// and only then is the job's end told to the requests still open at it.
// The job connects last, so that each turn serves the clients before it.
TEST_P (peer_faults, what_a_job_sent_before_it_went_reaches_its_client)
{
  running_dispatcher dispatcher (GetParam (), 1024 * 1024);
  auto client = dispatcher.connect ();
  auto flooder = dispatcher.connect ();
  auto job = dispatcher.connect ();
  ASSERT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);
  ASSERT_EQ (flooder->join (rmt_actor_type_t::CLIENT), -5);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  rmt_event_get_objects_count request;
  const int32_t number = client->send (request, 12);
  rmt_message_t forwarded;
  ASSERT_TRUE (job->receive_raw (forwarded).ok ());
  ASSERT_EQ (forwarded.request_number, number);
  flood flooding (*flooder, 12, 64 * 1024);
  rmt_event_get_objects_count answer;
  answer.objects_count = 7;
  std::vector<unsigned char> frame = frame_of (answer, -4, number);
  ASSERT_TRUE (send_bytes (*job, frame.data (), frame.size ()));
  job->transport->close ();

  auto received = client->receive_as<rmt_event_get_objects_count> ();
  ASSERT_NE (received, nullptr);
  EXPECT_EQ (received->request_number, number);
  EXPECT_EQ (received->objects_count, 7);
  ASSERT_TRUE (in_the_end ([&] { return !dispatcher.engine->disconnected_ids ().empty (); }));
  EXPECT_EQ (dispatcher.engine->disconnected_ids (), std::vector<rmt_actor_id_t> {12});
  client->expect_nothing_pending ();
}

// The frames with which a client that has no room for its answers may make
// a job send it something that answers none of its open requests.
struct unmatched_case
{
  const char *name;
  // Sent by the client after the four requests whose answers fill its room.
  enum
  {
    repeated_number,
    minus_one,
    past_the_open_bound,
  } frames;
};

class client_without_room
  : public testing::TestWithParam<std::tuple<loop_kind_t, unmatched_case>>
{
};

// How the client's messages came back: by request number, the answer's
// objects count, or minus the error code.
using outcomes_t = std::multimap<int32_t, int32_t>;

outcomes_t read_outcomes (test_actor &client, size_t count, std::string &texts)
{
  outcomes_t outcomes;
  for (size_t i = 0; i < count; ++i)
    {
      rmt_event_p event = client.receive_event ();
      if (!event)
        break;
      if (auto *error = dynamic_cast<rmt_event_error *> (event.get ()))
        {
          outcomes.emplace (event->request_number, -error->error.code);
          texts += std::string (error->error.description ()) + "\n";
        }
      else if (auto *answer = dynamic_cast<rmt_event_get_objects_count *> (event.get ()))
        outcomes.emplace (event->request_number, answer->objects_count);
    }
  return outcomes;
}

// A client (-4) asks a job (12) for four answers of 20 MiB and reads none:
// three wait for it, the fourth is refused (32), and it has no room. Its
// other frame may make the job send it something that answers no open
// request of it: a request with the number of one still open (refused by
// the dispatcher at once, 11), one numbered -1 (forwarded; the job's answer
// of 20 MiB, which answers nothing, is dropped with a log line), or one
// past the bound on open requests (refused at once, 32, naming the bound;
// nothing open is forgotten). Whatever the job sends it, the job's output
// is read on: the other client's (-5) question is answered at once, not
// after the client without room is closed (the stalled-reader time-out is
// ten minutes here).
TEST_P (client_without_room, never_holds_the_job_from_another_client)
{
  const auto &[kind, shape] = GetParam ();
  running_dispatcher dispatcher (kind, 1024 * 1024, {}, 0, 600000);
  job_and_two_clients peers (dispatcher);
  ASSERT_TRUE (peers.join ());
  test_actor &hostile = *peers.flooder;

  padded_requests asked (hostile, 12, 0);
  const size_t open_bound = rmt_forwarded_requests_t::max_open_per_sender;
  const bool past_bound = shape.frames == unmatched_case::past_the_open_bound;
  const size_t requests = past_bound ? open_bound + 1 : 4;
  actor_thread sending (hostile, [&] {
    for (size_t i = 0; i < requests; ++i)
      ASSERT_TRUE (asked.send ());
    if (past_bound)
      return;
    std::vector<unsigned char> frame = asked.frame;
    frame_header_t header;
    ASSERT_TRUE (read_frame_header (frame.data (), default_max_frame_body_length, header));
    header.request_number = shape.frames == unmatched_case::repeated_number ? asked.sent[3] : -1;
    write_frame_header (frame.data (), header);
    ASSERT_TRUE (send_bytes (hostile, frame.data (), frame.size ()));
  });

  // The job reads what reaches it before it answers: the client is not read
  // once its first answer waits for it.
  const size_t reaching = shape.frames == unmatched_case::minus_one ? 5 : std::min (requests, open_bound);
  std::vector<int32_t> numbers;
  for (size_t i = 0; i < reaching; ++i)
    {
      rmt_message_t forwarded;
      ASSERT_TRUE (peers.job->receive_raw (forwarded).ok ()) << i;
      ASSERT_EQ (forwarded.peer_actor_id, -4);
      numbers.push_back (forwarded.request_number);
    }
  sending.join ();
  std::string texts;
  outcomes_t outcomes;
  // The refusal of the dispatcher's own comes at once.
  if (shape.frames != unmatched_case::minus_one)
    outcomes = read_outcomes (hostile, 1, texts);
  constexpr size_t large = 20 * 1024 * 1024;
  for (size_t i = 0; i < reaching; ++i)
    {
      rmt_event_get_objects_count answer;
      answer.objects_count = int32_t (i);
      std::vector<unsigned char> frame = frame_of (answer, -4, numbers[i], i < 4 || numbers[i] == -1 ? large : 0);
      ASSERT_TRUE (send_bytes (*peers.job, frame.data (), frame.size ()));
    }

  rmt_event_get_objects_count question;
  const int32_t number = peers.client->send (question, 12);
  rmt_message_t forwarded;
  ASSERT_TRUE (peers.job->receive_raw (forwarded).ok ());
  ASSERT_EQ (forwarded.peer_actor_id, -5) << "another frame of the client reached the job";
  rmt_event_get_objects_count answer;
  answer.objects_count = 99;
  std::vector<unsigned char> frame = frame_of (answer, -5, forwarded.request_number);
  ASSERT_TRUE (send_bytes (*peers.job, frame.data (), frame.size ()));
  auto received = peers.client->receive_as<rmt_event_get_objects_count> ();
  ASSERT_NE (received, nullptr) << "the job's answer to another client was held";
  EXPECT_EQ (received->request_number, number);
  EXPECT_TRUE (dispatcher.engine->disconnected_ids ().empty ());

  const size_t expected = shape.frames == unmatched_case::repeated_number ? 5 : shape.frames == unmatched_case::minus_one ? 4 : requests;
  outcomes.merge (read_outcomes (hostile, expected - outcomes.size (), texts));
  ASSERT_EQ (outcomes.size (), expected) << texts;
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ (outcomes.find (asked.sent[size_t (i)])->second, i);
  EXPECT_NE (texts.find ("did not keep an answer of "), std::string::npos) << texts;
  const auto fourth = outcomes.equal_range (asked.sent[3]);
  EXPECT_TRUE (std::any_of (fourth.first, fourth.second,
                            [] (const auto &outcome) { return outcome.second == -RMT_ERROR_DISPATCHER_SEND_ERROR; }));
  switch (shape.frames)
    {
    case unmatched_case::repeated_number:
      EXPECT_EQ (std::distance (fourth.first, fourth.second), 2);
      EXPECT_TRUE (std::any_of (fourth.first, fourth.second,
                                [] (const auto &outcome) { return outcome.second == -RMT_ERROR_WRONG_REQUEST; }));
      EXPECT_NE (texts.find ("a request of that number from client"), std::string::npos) << texts;
      break;
    case unmatched_case::minus_one:
      EXPECT_EQ (outcomes.count (-1), 0u);
      EXPECT_NE (dispatcher.log ().find ("did not keep a frame of "), std::string::npos) << dispatcher.log ();
      break;
    case unmatched_case::past_the_open_bound:
      EXPECT_EQ (outcomes.find (asked.sent[open_bound])->second, -RMT_ERROR_DISPATCHER_SEND_ERROR);
      EXPECT_NE (texts.find ("has 4096 requests open"), std::string::npos) << texts;
      for (size_t i = 4; i < open_bound; ++i)
        ASSERT_EQ (outcomes.find (asked.sent[i])->second, int32_t (i)) << i;
      break;
    }
  hostile.expect_nothing_pending ();
  EXPECT_TRUE (dispatcher.engine->disconnected_ids ().empty ());
}

const unmatched_case unmatched_cases[] = {
  {"repeated_number", unmatched_case::repeated_number},
  {"minus_one", unmatched_case::minus_one},
  {"past_the_open_bound", unmatched_case::past_the_open_bound},
};

INSTANTIATE_TEST_SUITE_P (loops, client_without_room,
                          testing::Combine (testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                                            testing::ValuesIn (unmatched_cases)),
                          loop_and_case_name);

// Connections get a minute to register: one closed within a test was closed
// for what it sent.
constexpr int32_t minute_ms = 60000;
constexpr int32_t unregistered_limit = rmt_server::max_unregistered_body_length;

// The log line that contains `text`; empty when there is none.
std::string log_line_with (const std::string &log, const std::string &text)
{
  const size_t at = log.find (text);
  if (at == std::string::npos)
    return std::string ();
  const size_t start = log.rfind ('\n', at);
  const size_t end = log.find ('\n', at);
  return log.substr (start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start - 1);
}

// A peer that has not registered and sends a frame header announcing more
// than the limit (a whole frame of the largest size, or one byte above the
// limit) is closed as soon as that header has come: it sends nothing more,
// and the end it reads comes from the dispatcher. The log line names the
// peer; a client registers afterwards.
TEST_P (peer_faults, unregistered_peer_announcing_a_large_frame_is_closed_after_its_header)
{
  running_dispatcher dispatcher (GetParam (), rmt_server::default_max_pending_output, {}, minute_ms);
  const std::string peer = GetParam () == loop_kind_t::tcp ? "(127.0.0.1 port "
                                                           : "from local (process " + std::to_string (getpid ()) + ")";
  for (int32_t announced : {default_max_frame_body_length, unregistered_limit + 1})
    {
      SCOPED_TRACE (announced);
      auto greedy = dispatcher.connect ();
      unsigned char header[frame_header_size];
      frame_header_t numbers;
      numbers.peer_actor_id = rmt_dispatcher_actor_id;
      numbers.request_number = 1;
      numbers.body_length = announced;
      write_frame_header (header, numbers);
      ASSERT_TRUE (send_bytes (*greedy, header, sizeof header));
      rmt_message_t nothing;
      EXPECT_EQ (greedy->receive_raw (nothing).code, RMT_ERROR_CONNECTION_LOST);
      const std::string line = log_line_with (dispatcher.log (), "before registering it announced a frame body of "
                                                                   + std::to_string (announced) + " bytes (at most "
                                                                   + std::to_string (unregistered_limit) + ")");
      EXPECT_NE (line.find (peer), std::string::npos) << dispatcher.log ();
    }
  EXPECT_EQ (dispatcher.log ().find ("did not register"), std::string::npos);

  auto client = dispatcher.connect ();
  EXPECT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);
}

// Frames up to the limit are served before registering, a registration of
// that size among them; once registered, a peer may send frames of any size.
// A registration as this library sends it, and the events of the older
// handshake, stay far below the limit.
TEST_P (peer_faults, frames_up_to_the_limit_are_served_before_registering_and_any_after)
{
  running_dispatcher dispatcher (GetParam (), rmt_server::default_max_pending_output, {}, minute_ms);
  auto peer = dispatcher.connect ();
  // The frame of the event with its body padded to `body_length` bytes.
  auto padded_to = [] (rmt_event_t &event, int32_t number, int32_t body_length) {
    const size_t bare = frame_of (event, rmt_dispatcher_actor_id, number).size () - frame_header_size;
    std::vector<unsigned char> frame = frame_of (event, rmt_dispatcher_actor_id, number, static_cast<size_t> (body_length) - bare);
    EXPECT_EQ (frame.size (), size_t (frame_header_size + body_length));
    return frame;
  };

  rmt_event_get_self_actor_id query;
  std::vector<unsigned char> frame = padded_to (query, 1, unregistered_limit);
  ASSERT_TRUE (send_bytes (*peer, frame.data (), frame.size ()));
  auto unknown = peer->receive_as<rmt_event_get_self_actor_id> ();
  ASSERT_NE (unknown, nullptr);
  EXPECT_EQ (unknown->actor_id, rmt_no_actor_id);

  rmt_event_register_actor registration;
  registration.actor_type = rmt_actor_type_t::CLIENT;
  registration.self_api_version = Orvapi_version_t (0, 9);
  registration.self_orvn_version = get_build_version (false);
  registration.required_dispatcher_api_version = Orvapi_version_t (0, 3);
  EXPECT_LT (frame_of (registration, rmt_dispatcher_actor_id, 2).size (), size_t (unregistered_limit / 64));
  frame = padded_to (registration, 2, unregistered_limit);
  ASSERT_TRUE (send_bytes (*peer, frame.data (), frame.size ()));
  EXPECT_EQ (peer->next_error_code (), 0);

  frame = padded_to (query, 3, 16 * unregistered_limit);
  ASSERT_TRUE (send_bytes (*peer, frame.data (), frame.size ()));
  auto known = peer->receive_as<rmt_event_get_self_actor_id> ();
  ASSERT_NE (known, nullptr);
  EXPECT_EQ (known->actor_id, -4);

  rmt_event_check_api_version check;
  rmt_event_set_job_id legacy_job;
  rmt_event_api_version version;
  rmt_event_orvn_version version_text;
  for (rmt_event_t *older : std::initializer_list<rmt_event_t *> {&check, &legacy_job, &version, &version_text})
    EXPECT_LT (frame_of (*older, rmt_dispatcher_actor_id, 4).size (), size_t (unregistered_limit / 64)) << older->id;
}

TEST (peer_faults_tcp, failing_wait_is_retried_ever_more_slowly)
{
  register_event_groups ();
  rmt_server_socket_loop loop (std::make_unique<test_engine> ());
  temp_folder folder;
  std::string log_path = folder / "dispatcher.log";
  ASSERT_EQ (loop.open_log_file (log_path), 0);
  rmt_stop_flag_t stop {0};
  loop.set_stop_flag (&stop);
  std::atomic<int> waits {0};
  loop.set_wait_function ([&] (std::vector<socket_wait_t> &, int) {
    ++waits;
    errno = ENOMEM;
    return wait_outcome_t::failed;
  });
  std::thread running ([&] { loop.run (); });
  std::this_thread::sleep_for (std::chrono::milliseconds (500));
  stop = 1;
  running.join ();
  // A retry at once would have waited millions of times in half a second;
  // pauses of 10, 20, 40 ... ms give a handful.
  EXPECT_GE (waits.load (), 1);
  EXPECT_LE (waits.load (), 12);
  EXPECT_NE (file_text (log_path).find ("Warning: select error: "), std::string::npos);
}

TEST (peer_faults_local_socket, failing_wait_ends_the_loop_at_once)
{
  std::atomic<int> waits {0};
  running_dispatcher dispatcher (loop_kind_t::local_socket, rmt_server::default_max_pending_output,
                                 [&] (std::vector<socket_wait_t> &, int) {
                                   ++waits;
                                   errno = ENOMEM;
                                   return wait_outcome_t::failed;
                                 });
  ASSERT_TRUE (
    dispatcher.log_eventually_has ("Function WaitForMultipleObjects failed (returned value (-1)). Exiting main loop."));
  std::string path;
  ASSERT_TRUE (local_socket_path (dispatcher.pipe_name, path).ok ());
  dispatcher.stop ();
  EXPECT_EQ (waits.load (), 1);
  EXPECT_FALSE (std::filesystem::exists (path));
}
}
