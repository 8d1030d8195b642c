#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "dispatcher/bounded_error_answer.h"
#include "dispatcher/forwarded_requests.h"
#include "dispatcher/kept_notices.h"
#include "dispatcher_test_support.h"
#include "events/dispatcher_job_events.h"
#include "events/job_control_events.h"
#include "protocol/wire/wire_frame.h"
#include "tcp_peer_end.h"

using namespace dispatcher_test;

// What a client still gets when more waits for it than the dispatcher
// keeps for one peer: answers no larger than the refusal that would take
// their place, and the notices of the jobs' lives, within their bounds; and
// what never counts as a request that the client would have to answer.
namespace
{

// The frame of the answer to request `number` of the client with `count`,
// `size` bytes long in all (at least its bare size).
std::vector<unsigned char> count_answer (rmt_actor_id_t client, int32_t number, int32_t count, size_t size)
{
  rmt_event_get_objects_count answer;
  answer.objects_count = count;
  const size_t bare = padded_frame (answer, client, number).size ();
  std::vector<unsigned char> frame = padded_frame (answer, client, number, size > bare ? size - bare : 0);
  // The padding's length is written with it.
  if (frame.size () > size && size > bare)
    frame = padded_frame (answer, client, number, size - bare - (frame.size () - size));
  EXPECT_TRUE (size < bare || frame.size () == size) << frame.size () << " for " << size;
  return frame;
}

bool send_frame (test_actor &actor, const std::vector<unsigned char> &frame)
{
  size_t done = 0;
  while (done < frame.size ())
    {
      int32_t sent = 0;
      rmt_error_t result
        = actor.transport->send (frame.data () + done, static_cast<int32_t> (frame.size () - done), sent);
      if (!result.ok () && result.code != transport_nothing_moved)
        return false;
      done += static_cast<size_t> (sent);
    }
  return true;
}

// A job's notice of its own, which the dispatcher tells every client.
bool notify (test_actor &job, rmt_notification_type_t type)
{
  rmt_event_notification notice;
  notice.notification = type;
  std::vector<unsigned char> frame = padded_frame (notice, rmt_dispatcher_actor_id, -1);
  return send_frame (job, frame);
}

// The refusals of answers in the dispatcher's log so far, each as the text
// the refused client gets, with the bytes that waited for it then.
struct refusal_line
{
  std::string text;
  uint64_t waiting = 0;
};

std::vector<refusal_line> answer_refusals (const std::string &log)
{
  static const std::regex line ("(the dispatcher did not keep an answer of [0-9]+ bytes .*, which has ([0-9]+) bytes "
                                "waiting for it already)");
  std::vector<refusal_line> found;
  for (auto at = std::sregex_iterator (log.begin (), log.end (), line); at != std::sregex_iterator (); ++at)
    found.push_back (refusal_line {(*at)[1].str (), std::stoull ((*at)[2].str ())});
  return found;
}

// A client (-4) and a job (12) on a dispatcher that keeps 1 MiB for a peer
// before it holds the peer's senders (so 65 MiB and a header for a client
// before it refuses what a job sends it), and an owner (-5) that reads
// everything. The stalled-reader time-out is ten minutes.
struct client_without_room
{
  static constexpr uint64_t max_pending = 1024 * 1024;
  static constexpr uint64_t bound = max_pending + frame_header_size + uint64_t (default_max_frame_body_length);
  static constexpr size_t large = 20 * 1024 * 1024;
  // More than the dispatcher keeps and the sockets on the way hold.
  static constexpr int large_answers = 8;

  explicit client_without_room (loop_kind_t kind) : dispatcher (kind, max_pending, {}, 0, 600000) {}

  // Their receives do not give up: on a loaded machine the dispatcher may
  // route the large frames ahead of what they wait for slowly.
  bool join ()
  {
    client = std::make_unique<test_actor> (client_transport (), false);
    job = std::make_unique<test_actor> (dispatcher.connect_transport (), false);
    owner = std::make_unique<test_actor> (dispatcher.connect_transport (), false);
    return client->join (rmt_actor_type_t::CLIENT) == -4 && job->join (rmt_actor_type_t::JOB, 12) == 12
           && owner->join (rmt_actor_type_t::CLIENT) == -5;
  }

  // The client's connection; over TCP its socket is kept to find the
  // dispatcher's end of it.
  std::unique_ptr<abstract_transport> client_transport ()
  {
    if (dispatcher.kind != loop_kind_t::tcp)
      return dispatcher.connect_transport ();
    auto transport = std::make_unique<tcp_transport_with_buffer> ();
    EXPECT_TRUE (transport->connect ("127.0.0.1", dispatcher.port).ok ());
    client_socket = transport->native_socket ();
    return transport;
  }

  // Over TCP: waits until the client's sockets, full, take no more than
  // what the dispatcher's send buffer has free now (tcp_peer_end.h), which
  // its next write to the client takes. Over the local socket what the
  // client's socket takes is set at once.
  void wait_until_client_sockets_settle ()
  {
    if (dispatcher.kind != loop_kind_t::tcp)
      return;
    const int dispatcher_end = dispatcher_end_of (client_socket);
    ASSERT_GE (dispatcher_end, 0);
    ASSERT_TRUE (eventually ([&] { return sent_all_to_a_closed_window (dispatcher_end); }));
  }

  // The client asks `requests` (all sent before their answers come: it is
  // held once its answers wait); the job reads them.
  void ask (std::vector<rmt_event_t *> requests)
  {
    for (rmt_event_t *request : requests)
      numbers.push_back (client->send (*request, 12));
    for (size_t i = 0; i < requests.size (); ++i)
      {
        rmt_message_t forwarded;
        ASSERT_TRUE (job->receive_raw (forwarded).ok ()) << i;
        ASSERT_EQ (forwarded.request_number, numbers[i]);
      }
  }

  // The job answers the first large_answers requests with 20 MiB each;
  // they fill what may wait for the client, and those past it are refused.
  // After each, the job answers a question of the owner's: once the owner
  // has that answer, the large one before it has been routed. The first
  // fills the client's sockets; once they have settled, the dispatcher's
  // next write to the client (the second answer) takes what room they
  // have, and they take no more. So the last two refusals must show what
  // waits for the client grow by exactly the first of them. Returns how
  // many came whole.
  int fill ()
  {
    std::vector<int32_t> probes;
    for (int i = 0; i < large_answers; ++i)
      {
        rmt_event_get_objects_count probe;
        probes.push_back (owner->send (probe, 12));
      }
    for (int i = 0; i < large_answers; ++i)
      {
        rmt_message_t forwarded;
        EXPECT_TRUE (job->receive_raw (forwarded).ok ());
      }
    // Made once, numbered for each request.
    std::vector<unsigned char> answer = count_answer (-4, 0, 1, large);
    int kept = large_answers;
    for (int i = 0; i < large_answers; ++i)
      {
        frame_header_t header;
        EXPECT_TRUE (read_frame_header (answer.data (), default_max_frame_body_length, header));
        header.request_number = numbers[size_t (i)];
        write_frame_header (answer.data (), header);
        EXPECT_TRUE (send_frame (*job, answer));
        EXPECT_TRUE (send_frame (*job, count_answer (-5, probes[size_t (i)], i, 0)));
        EXPECT_NE (owner->receive_as<rmt_event_get_objects_count> (), nullptr);
        if (i == 0)
          wait_until_client_sockets_settle ();
        const size_t refused = answer_refusals (dispatcher.log ()).size ();
        if (kept == large_answers && refused > 0)
          kept = i;
        EXPECT_EQ (refused, size_t (i + 1 - std::min (kept, i + 1)));
      }
    const std::vector<refusal_line> refusals = answer_refusals (dispatcher.log ());
    EXPECT_GE (refusals.size (), 2u) << dispatcher.log ();
    if (refusals.size () >= 2)
      {
        const refusal_line &before = refusals[refusals.size () - 2];
        EXPECT_EQ (refusals.back ().waiting, before.waiting + refusal_size (before)) << dispatcher.log ();
      }
    return kept;
  }

  // The bytes of the refusal the client got in place of an answer.
  static uint64_t refusal_size (const refusal_line &refusal)
  {
    return frame_size_of (
      *make_bounded_error_answer (rmt_error_t (RMT_ERROR_DISPATCHER_SEND_ERROR, refusal.text), 12, 1));
  }

  // fill, then the answer to request large_answers (with count 77) that
  // leaves the client `room` bytes short of its bound: its size is the
  // bound less what waits for the client once the last refusal was queued
  // (the log tells what waited before it; the client's sockets take no
  // more, as it reads nothing). Returns how many large answers came whole.
  int fill_to (uint64_t room)
  {
    const int kept = fill ();
    EXPECT_LT (kept, large_answers) << "no answer was refused";
    const refusal_line last = answer_refusals (dispatcher.log ()).back ();
    const uint64_t waiting = last.waiting + refusal_size (last);
    EXPECT_LT (waiting + room + 1000, bound);
    EXPECT_TRUE (send_frame (*job, count_answer (-4, numbers[large_answers], 77, size_t (bound - waiting - room))));
    return kept;
  }

  running_dispatcher dispatcher;
  std::unique_ptr<test_actor> client, job, owner;
  int client_socket = -1;
  std::vector<int32_t> numbers;
};

class client_at_bound : public testing::TestWithParam<loop_kind_t>
{
};

INSTANTIATE_TEST_SUITE_P (loops, client_at_bound, testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                          loop_kind_name);

// A client whose answers fill what may wait for it to 100 bytes short of
// its bound gets the job's answer to its stop (116 bytes), which is no
// larger than the refusal that would take its place; an answer of 2 KiB,
// larger than any refusal, is refused (32), and what waits for the client
// passes its bound by no more than small frames. The job's status notices
// (merged into one) and its end reach the client too; the owner gets all.
TEST_P (client_at_bound, gets_small_answers_and_the_notices_of_its_jobs)
{
  client_without_room peers (GetParam ());
  ASSERT_TRUE (peers.join ());
  std::vector<rmt_event_get_objects_count> counts (client_without_room::large_answers + 2);
  rmt_event_stop stop;
  std::vector<rmt_event_t *> requests;
  for (rmt_event_get_objects_count &count : counts)
    requests.push_back (&count);
  requests.push_back (&stop);
  ASSERT_NO_FATAL_FAILURE (peers.ask (requests));
  const size_t two_kib = client_without_room::large_answers + 1;
  const size_t stopping = client_without_room::large_answers + 2;

  const int kept = peers.fill_to (100);
  ASSERT_FALSE (HasFailure ());
  // The stop's answer is the stop itself, as a job sends it back.
  std::vector<unsigned char> stop_answer = padded_frame (stop, -4, peers.numbers[stopping]);
  ASSERT_GT (stop_answer.size (), 100u);
  ASSERT_TRUE (send_frame (*peers.job, stop_answer));
  ASSERT_TRUE (send_frame (*peers.job, count_answer (-4, peers.numbers[two_kib], 2, 2048)));
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE (notify (*peers.job, RMT_NOTIFICATION_TASK_STATUS_CHANGED));
  ASSERT_TRUE (notify (*peers.job, RMT_NOTIFICATION_TASK_ENDED));

  // The owner has room: it gets every notice.
  for (rmt_notification_type_t type : {RMT_NOTIFICATION_TASK_STATUS_CHANGED, RMT_NOTIFICATION_TASK_STATUS_CHANGED,
                                       RMT_NOTIFICATION_TASK_STATUS_CHANGED, RMT_NOTIFICATION_TASK_ENDED})
    {
      auto notice = peers.owner->receive_as<rmt_event_notification> ();
      ASSERT_NE (notice, nullptr);
      EXPECT_EQ (notice->notification, type);
    }
  const std::vector<refusal_line> refusals = answer_refusals (peers.dispatcher.log ());
  ASSERT_EQ (refusals.size (), size_t (client_without_room::large_answers - kept + 1)) << peers.dispatcher.log ();
  EXPECT_NE (refusals.back ().text.find ("an answer of 2048 bytes"), std::string::npos) << refusals.back ().text;
  // The stop's answer went past the bound, and nothing else did.
  EXPECT_EQ (refusals.back ().waiting, client_without_room::bound - 100 + stop_answer.size ());
  EXPECT_EQ (peers.dispatcher.log ().find ("did not keep a notice"), std::string::npos) << peers.dispatcher.log ();

  test_actor &client = *peers.client;
  for (int i = 0; i < client_without_room::large_answers; ++i)
    {
      SCOPED_TRACE (i);
      rmt_message_t message;
      ASSERT_TRUE (client.receive_raw (message).ok ());
      EXPECT_EQ (message.request_number, peers.numbers[size_t (i)]);
      if (i >= kept)
        {
          EXPECT_LE (frame_size_of (message), max_error_answer_size);
          ASSERT_TRUE (message.parse_xml ().ok ());
          EXPECT_EQ (message.get_event_id (nullptr), RMT_EVENT_ERROR);
        }
    }
  auto filled_answer = client.receive_as<rmt_event_get_objects_count> ();
  ASSERT_NE (filled_answer, nullptr);
  EXPECT_EQ (filled_answer->objects_count, 77);
  auto stopped = client.receive_as<rmt_event_stop> ();
  ASSERT_NE (stopped, nullptr) << "the stop's answer was refused";
  EXPECT_EQ (stopped->request_number, peers.numbers[stopping]);
  EXPECT_EQ (client.next_error_code (), RMT_ERROR_DISPATCHER_SEND_ERROR);
  for (rmt_notification_type_t type : {RMT_NOTIFICATION_TASK_STATUS_CHANGED, RMT_NOTIFICATION_TASK_ENDED})
    {
      auto notice = client.receive_as<rmt_event_notification> ();
      ASSERT_NE (notice, nullptr);
      EXPECT_EQ (notice->notification, type);
      EXPECT_EQ (notice->peer_actor_id, 12);
    }
  client.expect_nothing_pending ();
  EXPECT_TRUE (peers.dispatcher.engine->disconnected_ids ().empty ());
}

// The dispatcher's own notice that job `job` ended, as a kill through its
// queue gives in the test engine; `owner` asks for it.
bool dispatcher_tells_end (test_actor &owner, int32_t job)
{
  rmt_event_kill_job kill;
  kill.job_id_to_kill = job;
  return owner.send (kill, rmt_dispatcher_actor_id) >= 0;
}

// Past its bound a client is kept at most rmt_kept_notices_t::max_kept
// notices of each kind: the starts and ends the dispatcher tells of its
// jobs, and the others (changes of state, and whatever a job raises
// itself, a start or an end too). The next of a kind is dropped with a log
// line that says so, and the client gets the kept ones in order. So a job
// that raises notices without end (of two types in turn, which never
// merge) fills the others' bound, and the end of another job that the
// dispatcher tells after them is kept all the same. (That the dispatcher's
// own starts and ends have a bound of their own is shown by
// kept_notices.are_at_most_max_kept_of_each_kind.)
TEST (client_at_bound_tcp, is_kept_a_bounded_number_of_notices_of_each_kind)
{
  struct told_t
  {
    // Raised by job 12 itself, or told by the dispatcher (an end).
    bool by_job;
    rmt_notification_type_t type;
    int32_t job;
  };
  struct case_t
  {
    std::string name;
    // The notice told the i-th time.
    told_t (*flood) (size_t i);
    // The log line of the first drop.
    std::string dropped;
  };
  const size_t past = rmt_kept_notices_t::max_kept + 1;
  const std::string others = "and 4096 other notices past its bound waiting for it already: dropped";
  const std::vector<case_t> cases = {
    {"a job's changes of two types in turn",
     [] (size_t i) {
       return told_t {true, i % 2 == 0 ? RMT_NOTIFICATION_TASK_STATUS_CHANGED : RMT_NOTIFICATION_TASK_CALCULATED_SUCCESS,
                      12};
     },
     others},
    {"a job's own starts and ends in turn",
     [] (size_t i) {
       return told_t {true, i % 2 == 0 ? RMT_NOTIFICATION_TASK_STARTED : RMT_NOTIFICATION_TASK_ENDED, 12};
     },
     others},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      client_without_room peers (loop_kind_t::tcp);
      ASSERT_TRUE (peers.join ());
      std::vector<rmt_event_get_objects_count> counts (client_without_room::large_answers + 1);
      std::vector<rmt_event_t *> requests;
      for (rmt_event_get_objects_count &count : counts)
        requests.push_back (&count);
      ASSERT_NO_FATAL_FAILURE (peers.ask (requests));
      (void) peers.fill_to (0);
      ASSERT_FALSE (HasFailure ());

      std::vector<told_t> told;
      for (size_t i = 0; i < past; ++i)
        told.push_back (c.flood (i));
      told.push_back (told_t {false, RMT_NOTIFICATION_TASK_ENDED, 13});
      // The owner has room: it gets every notice, in order. The end of job
      // 13 is asked for once it has the others: the dispatcher reads the
      // job's notices and the owner's request in no set order.
      auto tell = [&] (size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
          ASSERT_TRUE (told[i].by_job ? notify (*peers.job, told[i].type)
                                      : dispatcher_tells_end (*peers.owner, told[i].job));
        for (size_t i = from; i < to; ++i)
          {
            auto heard = peers.owner->receive_as<rmt_event_notification> ();
            ASSERT_NE (heard, nullptr) << i;
            ASSERT_EQ (heard->peer_actor_id, told[i].job) << i;
          }
      };
      ASSERT_NO_FATAL_FAILURE (tell (0, past));
      ASSERT_NO_FATAL_FAILURE (tell (past, told.size ()));
      const std::string log = peers.dispatcher.log ();
      EXPECT_NE (log.find ("did not keep a notice of job " + std::to_string (told[past - 1].job) + " for client"),
                 std::string::npos)
        << log;
      EXPECT_NE (log.find (c.dropped), std::string::npos) << log;

      test_actor &client = *peers.client;
      for (int i = 0; i <= client_without_room::large_answers; ++i)
        {
          rmt_message_t message;
          ASSERT_TRUE (client.receive_raw (message).ok ()) << i;
        }
      // The client's sockets may take a little more meanwhile, which makes
      // room for a notice or two: at least the kept ones come, not all.
      rmt_event_get_self_actor_id question;
      const int32_t asked = client.send (question, rmt_dispatcher_actor_id);
      std::vector<told_t> got;
      for (;;)
        {
          rmt_event_p event = client.receive_event ();
          ASSERT_NE (event, nullptr) << got.size ();
          if (event->id == RMT_EVENT_GET_SELF_ACTOR_ID)
            {
              EXPECT_EQ (event->request_number, asked);
              break;
            }
          ASSERT_EQ (event->id, RMT_EVENT_NOTIFICATION);
          const auto &notice = static_cast<rmt_event_notification &> (*event);
          got.push_back (told_t {false, notice.notification, notice.peer_actor_id});
        }
      ASSERT_GE (got.size (), rmt_kept_notices_t::max_kept);
      EXPECT_LT (got.size (), told.size ());
      // What came came in order, the first of what was told.
      for (size_t i = 0; i + 1 < got.size (); ++i)
        {
          ASSERT_EQ (got[i].type, told[i].type) << i;
          ASSERT_EQ (got[i].job, told[i].job) << i;
        }
      EXPECT_EQ (got.back ().job, 13);
      EXPECT_EQ (got.back ().type, RMT_NOTIFICATION_TASK_ENDED);
    }
}

// Who sends frames that answer nothing to a client, which serves no
// requests of classes without the answer flag (its library takes every
// such frame as an answer, or drops it).
struct unanswered_case
{
  const char *name;
  rmt_actor_type_t sender;
};

class frames_to_a_client : public testing::TestWithParam<unanswered_case>
{
};

// More frames than one connection may have requests open, of a class
// without the answer flag, numbered, from the main window or another
// client to a client that answers none: each reaches the client, and the
// sender is refused nothing. A request of the sender to a job that goes
// without answering still ends with "connection lost" (5).
TEST_P (frames_to_a_client, are_no_requests_open_at_it)
{
  running_dispatcher dispatcher (loop_kind_t::tcp);
  auto sender = dispatcher.connect ();
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  ASSERT_EQ (sender->join (GetParam ().sender), -4);
  ASSERT_EQ (client->join (rmt_actor_type_t::CLIENT), -5);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  const size_t count = rmt_forwarded_requests_t::max_open_per_sender + 1;
  std::vector<unsigned char> frames;
  for (size_t i = 0; i < count; ++i)
    {
      rmt_event_get_objects_count event;
      event.objects_count = int32_t (i);
      std::vector<unsigned char> frame = padded_frame (event, -5, int32_t (i + 1));
      frames.insert (frames.end (), frame.begin (), frame.end ());
    }
  ASSERT_TRUE (send_frame (*sender, frames));
  for (size_t i = 0; i < count; ++i)
    {
      auto received = client->receive_as<rmt_event_get_objects_count> ();
      ASSERT_NE (received, nullptr) << i;
      ASSERT_EQ (received->objects_count, int32_t (i));
      ASSERT_EQ (received->peer_actor_id, -4);
    }
  sender->next_request = int32_t (count + 1);
  sender->expect_nothing_pending ();

  rmt_event_get_objects_count question;
  const int32_t asked = sender->send (question, 12);
  rmt_message_t forwarded;
  ASSERT_TRUE (job->receive_raw (forwarded).ok ());
  job->transport->close ();
  rmt_event_p lost = sender->receive_event ();
  ASSERT_NE (lost, nullptr);
  EXPECT_EQ (lost->request_number, asked);
  auto *error = dynamic_cast<rmt_event_error *> (lost.get ());
  ASSERT_NE (error, nullptr);
  EXPECT_EQ (error->error.code, RMT_ERROR_CONNECTION_LOST);
}

const unanswered_case unanswered_cases[] = {
  {"main_window", rmt_actor_type_t::MAIN_WINDOW},
  {"client", rmt_actor_type_t::CLIENT},
};

INSTANTIATE_TEST_SUITE_P (senders, frames_to_a_client, testing::ValuesIn (unanswered_cases),
                          [] (const auto &info) { return std::string (info.param.name); });

// The error answers the dispatcher makes in a peer's name stay within
// max_error_answer_size whatever their text (a peer's long host name), cut
// at a character's start; a short one is left whole.
TEST (bounded_error_answer, is_cut_to_its_size_at_a_character)
{
  const std::string short_text = "the dispatcher did not keep an answer of 2048 bytes";
  std::unique_ptr<rmt_message_t> whole
    = make_bounded_error_answer (rmt_error_t (RMT_ERROR_DISPATCHER_SEND_ERROR, short_text), 12, 7);
  rmt_event_error read;
  ASSERT_TRUE (read.read (*whole).ok ());
  EXPECT_EQ (std::string (read.error.description ()), short_text);

  for (const std::string &piece : {std::string ("h"), std::string ("\xc3\xa9"), std::string ("<&\">")})
    {
      std::string text;
      while (text.size () < 4000)
        text += piece;
      std::unique_ptr<rmt_message_t> cut
        = make_bounded_error_answer (rmt_error_t (RMT_ERROR_DISPATCHER_SEND_ERROR, text), 12, 7);
      EXPECT_LE (frame_size_of (*cut), max_error_answer_size) << piece;
      rmt_event_error shortened;
      ASSERT_TRUE (shortened.read (*cut).ok ());
      const std::string told = shortened.error.description ();
      EXPECT_EQ (shortened.error.code, RMT_ERROR_DISPATCHER_SEND_ERROR);
      ASSERT_GT (told.size (), 3u);
      EXPECT_EQ (told.substr (told.size () - 3), "...");
      const std::string kept = told.substr (0, told.size () - 3);
      EXPECT_EQ (text.compare (0, kept.size (), kept), 0) << piece;
      // Whole characters only: é is two bytes.
      if (piece.size () == 2)
        {
          EXPECT_EQ (kept.size () % 2, 0u);
        }
    }
}

}

// A job notice of the dispatcher's takes at most 300 bytes, whatever its
// type (the bound the README gives for the notices kept past a client's
// bound).
TEST (kept_notices, are_small_frames)
{
  for (int type = RMT_NOTIFICATION_TASK_STARTED; type <= RMT_NOTIFICATION_INVALID; ++type)
    {
      rmt_event_notification notice;
      notice.notification = static_cast<rmt_notification_type_t> (type);
      EXPECT_LE (padded_frame (notice, rmt_actor_id_of_job (2000000000), -1).size (), 300u) << type;
    }
}
