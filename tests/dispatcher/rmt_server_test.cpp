/*
 * Runs the dispatcher core behind both the TCP loop and the local-socket loop and checks what
 * connected actors see: registration with version checks and id handout, legacy registration
 * events, forwarding that leaves a frame unchanged but its peer id, error answers for absent or
 * gone receivers, broadcasts of job notifications, engine answers given now, later or refused, and
 * what closes a connection (an error event, a damaged frame, stop, the connection limit, the
 * registration time-out). Each parameterized test owns a fresh running_dispatcher, and test_actor
 * connections send and receive framed events through it. Non-job actors take ids from a counter
 * starting at -4 that advances only on a successful registration; job 0 shows as -2 and other jobs
 * keep their own ids.
 */
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dispatcher_test_support.h"
#include "events/dispatcher_queue_events.h"
#include "events/job_control_events.h"
#include "foundation/build_info.h"

using namespace dispatcher_test;

namespace
{

// Through either loop: the core behaves the same behind both.
class dispatcher_core : public testing::TestWithParam<loop_kind_t>
{
protected:
  // Built per test from the parameter, so ids, counters and logs start afresh in every test.
  running_dispatcher dispatcher {GetParam ()};
};

// loop_kind_name turns the parameter into the suffix of each test name, so a failure shows which
// loop it came from.
INSTANTIATE_TEST_SUITE_P (loops, dispatcher_core, testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket),
                          loop_kind_name);

// One registration attempt and what it must give: expected_code 0 means accepted, any other value
// is the error code the dispatcher answers with.
struct registration_case_t
{
  const char *name;
  rmt_actor_type_t type;
  int32_t external_job_id;
  Orvapi_version_t self_version;
  Orvapi_version_t required;
  int expected_code;
  // The id after the attempt (-1: still unregistered).
  rmt_actor_id_t expected_id;
};

// v0_9 is the API version the dispatcher reports and v0_3 the oldest one it accepts, as
// answers_version_queries and the refusal text show.
const Orvapi_version_t v0_9 (0, 9);
const Orvapi_version_t v0_3 (0, 3);

// In this order on one dispatcher: only successful registrations take ids
// from the counter.
const registration_case_t registration_cases[] = {
  {"requires_newer_dispatcher", rmt_actor_type_t::CLIENT, -1, v0_9, Orvapi_version_t (0, 10), 62, -1},
  {"own_version_too_old", rmt_actor_type_t::CLIENT, -1, Orvapi_version_t (0, 2), v0_3, 62, -1},
  {"registers_as_dispatcher", rmt_actor_type_t::DISPATCHER, -1, v0_9, v0_3, 117, -1},
  {"oldest_accepted_client", rmt_actor_type_t::CLIENT, -1, v0_3, v0_3, 0, -4},
  {"external_client", rmt_actor_type_t::EXTERNAL_CLIENT, -1, v0_9, v0_9, 0, -5},
  {"job_zero", rmt_actor_type_t::JOB, 0, v0_9, v0_3, 0, -2},
  {"job_twelve_keeps_its_id", rmt_actor_type_t::JOB, 12, v0_9, v0_3, 0, 12},
  {"main_window", rmt_actor_type_t::MAIN_WINDOW, -1, v0_9, v0_3, 0, -6},
};

TEST_P (dispatcher_core, registration_checks_versions_and_hands_out_ids)
{
  std::vector<std::unique_ptr<test_actor>> actors;
  std::vector<rmt_actor_id_t> expected_registered;
  for (const registration_case_t &c : registration_cases)
    {
      SCOPED_TRACE (c.name);
      actors.push_back (dispatcher.connect ());
      test_actor &actor = *actors.back ();
      // register_as returns the dispatcher's code and self_id then asks the dispatcher; the three
      // refusals leave -1 and take no id, so the first accepted client still gets -4.
      EXPECT_EQ (actor.register_as (c.type, c.external_job_id, c.self_version, c.required), c.expected_code);
      EXPECT_EQ (actor.self_id (), c.expected_id);
      // Only accepted attempts are listed, in order: -4, -5, -2, 12, -6. Job 0 gets -2 and job 12
      // keeps 12 without advancing the counter, so the main window gets -6 right after -5.
      if (c.expected_code == 0)
        expected_registered.push_back (c.expected_id);
    }
  // The engine must have heard of exactly these registrations, in the order they were made, and
  // none of the refused ones.
  EXPECT_EQ (dispatcher.engine->registered_ids (), expected_registered);
  // The log names each registered actor by kind and id, followed by where it connected from.
  EXPECT_TRUE (dispatcher.log_eventually_has ("Actor registered: job with id 12 on "));
}

TEST_P (dispatcher_core, registration_refusals_explain_the_versions)
{
  auto actor = dispatcher.connect ();
  rmt_event_register_actor registration;
  registration.actor_type = rmt_actor_type_t::CLIENT;
  registration.self_api_version = Orvapi_version_t (0, 2);
  // This product version string must come back in parentheses after the actor's API version in the
  // refusal text.
  registration.self_orvn_version = "v1.2";
  registration.required_dispatcher_api_version = v0_3;
  actor->send (registration, rmt_dispatcher_actor_id);
  auto refusal = actor->receive_as<rmt_event_error> ();
  ASSERT_NE (refusal, nullptr);
  // The refusal comes from the dispatcher and carries the registration's request number, so the
  // actor can match it to its request.
  EXPECT_EQ (refusal->peer_actor_id, rmt_dispatcher_actor_id);
  EXPECT_EQ (refusal->request_number, registration.request_number);
  EXPECT_STREQ (refusal->error.text, "event RMT_EVENT_REGISTER_ACTOR: API versions are incompatible (client API "
                                     "version is old). Client API version: 0.2 (v1.2), version required by "
                                     "dispatcher: 0.3");
}

TEST_P (dispatcher_core, registering_again_replaces_the_ids)
{
  auto actor = dispatcher.connect ();
  // Each join replaces the connection's id: client -4, then job 7, then client again with the next
  // counter id -5 rather than the old -4.
  EXPECT_EQ (actor->join (rmt_actor_type_t::CLIENT), -4);
  EXPECT_EQ (actor->join (rmt_actor_type_t::JOB, 7), 7);
  EXPECT_EQ (actor->join (rmt_actor_type_t::CLIENT), -5);
}

TEST_P (dispatcher_core, older_registrations_stand_in_for_registration)
{
  auto client = dispatcher.connect ();
  rmt_event_check_api_version check;
  check.min_api_version = Orvapi_version_t (0, 10);
  check.cur_api_version = v0_9;
  client->send (check, rmt_dispatcher_actor_id);
  // A required minimum above the dispatcher's 0.9 is refused with RMT_ERROR_WRONG_API_VERSION and
  // registers nothing.
  EXPECT_EQ (client->next_error_code (), RMT_ERROR_WRONG_API_VERSION);
  check.min_api_version = v0_3;
  client->send (check, rmt_dispatcher_actor_id);
  auto accepted = client->receive_as<rmt_event_check_api_version> ();
  ASSERT_NE (accepted, nullptr);
  // Accepted with result 1, the older check also registers the sender as a client, so it takes -4
  // like a join would.
  EXPECT_EQ (accepted->result, 1);
  EXPECT_EQ (client->self_id (), -4);

  // The legacy job registration is never answered.
  auto job = dispatcher.connect ();
  rmt_event_set_job_id set_job;
  set_job.cur_job_id = 5;
  job->send (set_job, rmt_dispatcher_actor_id);
  job->expect_nothing_pending ();
  // The legacy event still registers the connection as job 5, though no answer ever comes back.
  EXPECT_EQ (job->self_id (), 5);

  auto job_zero = dispatcher.connect ();
  job_zero->join (rmt_actor_type_t::JOB, 0);
  auto main_window = dispatcher.connect ();
  main_window->join (rmt_actor_type_t::MAIN_WINDOW);

  rmt_event_get_calc_jobs list;
  client->send (list, rmt_dispatcher_actor_id);
  auto jobs = client->receive_as<rmt_event_get_calc_jobs> ();
  ASSERT_NE (jobs, nullptr);
  // Only job actors are listed, in registration order, with job 0 shown as 0 rather than its actor
  // id -2; the client and the main window are left out.
  EXPECT_EQ (jobs->calc_jobs, (std::vector<int32_t> {5, 0}));
}

TEST_P (dispatcher_core, answers_version_queries)
{
  auto actor = dispatcher.connect ();
  rmt_event_api_version api;
  actor->send (api, rmt_dispatcher_actor_id);
  auto api_answer = actor->receive_as<rmt_event_api_version> ();
  ASSERT_NE (api_answer, nullptr);
  // The API version reported is v0_9, the same one the registration cases test against.
  EXPECT_EQ (api_answer->version, v0_9);

  rmt_event_orvn_version product;
  actor->send (product, rmt_dispatcher_actor_id);
  auto product_answer = actor->receive_as<rmt_event_orvn_version> ();
  ASSERT_NE (product_answer, nullptr);
  // The product version must be the build version the dispatcher itself is built with.
  EXPECT_STREQ (product_answer->version.c_str (), get_build_version (false));
}

TEST_P (dispatcher_core, forwards_bytes_unchanged_but_the_peer_id)
{
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  ASSERT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  rmt_event_get_objects_count request;
  // send returns the request number it put on the message, which the forwarded copy and the answer
  // must keep.
  int32_t number = client->send (request, 12);
  rmt_message_t forwarded;
  ASSERT_TRUE (job->receive_raw (forwarded).ok ());
  // The dispatcher rewrites the peer id to the sender, -4, so the job knows whom to answer.
  EXPECT_EQ (forwarded.peer_actor_id, -4);
  EXPECT_EQ (forwarded.request_number, number);
  // The packed message the job receives must match the client's last send byte for byte.
  EXPECT_EQ (packed_bytes (forwarded), client->last_sent);

  // The job answers with the requester as receiver; the requester sees
  // the job as sender.
  ASSERT_TRUE (forwarded.parse_xml ().ok ());
  rmt_event_get_objects_count answer;
  ASSERT_TRUE (answer.read (forwarded).ok ());
  answer.objects_count = 31;
  // The job sends the answer back to the peer id it read, the requester -4, and the dispatcher
  // shows the job, 12, as the sender.
  job->send (answer, answer.peer_actor_id, true);
  auto received = client->receive_as<rmt_event_get_objects_count> ();
  ASSERT_NE (received, nullptr);
  EXPECT_EQ (received->peer_actor_id, 12);
  EXPECT_EQ (received->request_number, number);
  EXPECT_EQ (received->objects_count, 31);
}

namespace
{

// Moves exactly `count` bytes through the actor's transport.
void send_all (test_actor &actor, const unsigned char *bytes, size_t count)
{
  for (size_t done = 0; done < count;)
    {
      int32_t sent = 0;
      // transport_nothing_moved counts as no progress and the loop tries again with sent at 0; any
      // other failure stops the helper through ASSERT, which in a void function only returns from
      // it.
      rmt_error_t result = actor.transport->send (bytes + done, static_cast<int32_t> (count - done), sent);
      ASSERT_TRUE (result.ok () || result.code == transport_nothing_moved) << result.description ();
      done += static_cast<size_t> (sent);
    }
}

// Returns false on any failure but transport_nothing_moved, so callers can ASSERT on the result;
// it retries until all count bytes are in.
bool receive_all (test_actor &actor, unsigned char *bytes, size_t count)
{
  for (size_t done = 0; done < count;)
    {
      int32_t got = 0;
      rmt_error_t result = actor.transport->receive (bytes + done, static_cast<int32_t> (count - done), got);
      if (!result.ok () && result.code != transport_nothing_moved)
        return false;
      done += static_cast<size_t> (got);
    }
  return true;
}

// The frame of an objects-count request to job 12.
std::vector<unsigned char> request_frame (int32_t number)
{
  // The same number always gives the same bytes, so a second call builds the copy the forwarded
  // frame is compared against.
  rmt_event_get_objects_count request;
  request.request_number = number;
  request.peer_actor_id = 12;
  rmt_message_t message;
  EXPECT_TRUE (request.write (message).ok ());
  packed_buffer frame;
  EXPECT_TRUE (append_frame (frame, message, 12).ok ());
  return std::vector<unsigned char> (frame.storage, frame.storage + frame.size);
}

}

TEST_P (dispatcher_core, frames_that_come_together_are_each_forwarded_in_order)
{
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  ASSERT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  // More frames in one write than the dispatcher routes per turn.
  constexpr int32_t count = 3 * rmt_server::max_frames_per_receive + 5;
  std::vector<unsigned char> stream;
  for (int32_t number = 100; number < 100 + count; ++number)
    {
      std::vector<unsigned char> frame = request_frame (number);
      stream.insert (stream.end (), frame.begin (), frame.end ());
    }
  send_all (*client, stream.data (), stream.size ());
  for (int32_t number = 100; number < 100 + count; ++number)
    {
      // Each as it came but the peer id: the sender's.
      std::vector<unsigned char> expected = request_frame (number);
      // The expected frame is the original with only its peer id field set to the sender, -4.
      set_frame_peer_actor_id (expected.data (), -4);
      std::vector<unsigned char> forwarded (expected.size ());
      ASSERT_TRUE (receive_all (*job, forwarded.data (), forwarded.size ()));
      // ASSERT stops at the first frame that differs, since every later one would differ too.
      ASSERT_EQ (forwarded, expected) << number;
    }
  // Exactly count frames arrive and nothing more follows them.
  job->expect_nothing_pending ();
}

TEST_P (dispatcher_core, bytes_after_the_trailer_are_not_forwarded)
{
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  ASSERT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  std::vector<unsigned char> exact = request_frame (7);
  std::vector<unsigned char> padded = exact;
  padded.insert (padded.end (), {1, 2, 3});
  // The body length is the little-endian word at byte 12 and counts all bytes after the header;
  // raising it by 3 puts three stray bytes after the trailer inside the announced body.
  const uint32_t padded_length = static_cast<uint32_t> (padded.size () - frame_header_size);
  for (int i = 0; i < 4; ++i)
    padded[12 + static_cast<size_t> (i)] = static_cast<unsigned char> (padded_length >> (8 * i));
  send_all (*client, padded.data (), padded.size ());

  set_frame_peer_actor_id (exact.data (), -4);
  std::vector<unsigned char> forwarded (exact.size ());
  ASSERT_TRUE (receive_all (*job, forwarded.data (), forwarded.size ()));
  // The job receives the frame only up to its trailer, with the peer id rewritten, and the stray
  // bytes are dropped.
  EXPECT_EQ (forwarded, exact);
  job->expect_nothing_pending ();
}

TEST_P (dispatcher_core, a_message_without_request_number_awaits_no_answer)
{
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);
  rmt_event_get_objects_count unnumbered;
  // A request number of -1 marks a message that awaits no answer, so when the job goes the client
  // gets no connection-lost error, unlike in sender_of_a_request_hears_when_the_receiver_goes.
  unnumbered.request_number = -1;
  client->send (unnumbered, 12, true);
  rmt_message_t forwarded;
  ASSERT_TRUE (job->receive_raw (forwarded).ok ());
  EXPECT_EQ (forwarded.request_number, -1);
  job.reset ();
  // eventually waits until the engine has seen job 12 disconnect, so the check for nothing pending
  // comes after the dispatcher has acted on it.
  EXPECT_TRUE (eventually ([&] { return dispatcher.engine->disconnected_ids () == std::vector<rmt_actor_id_t> {12}; }));
  client->expect_nothing_pending ();
}

// A job id names one job at a time: while its holder is connected, another
// actor's registration under it is refused (114, naming the holder, and a
// log line), by the older registration too, and the holder is served as
// before; once the holder has gone, the id is free.
TEST_P (dispatcher_core, an_id_held_by_a_connected_actor_is_refused_to_another)
{
  auto client = dispatcher.connect ();
  auto older = dispatcher.connect ();
  auto newer = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (older->join (rmt_actor_type_t::JOB, 12), 12);
  EXPECT_EQ (newer->register_as (rmt_actor_type_t::JOB, 12), RMT_ERROR_WRONG_JOB_ID);
  // The refused actor stays unregistered, and the log names the holder of id 12.
  EXPECT_EQ (newer->self_id (), rmt_no_actor_id);
  EXPECT_TRUE (dispatcher.log_eventually_has ("event RMT_EVENT_REGISTER_ACTOR: Wrong job id: job id 12 is held by the "
                                              "job with id 12 on "));
  rmt_event_set_job_id legacy;
  legacy.cur_job_id = 12;
  newer->send (legacy, rmt_dispatcher_actor_id);
  // The legacy job registration is refused the same way, with a log line and no answer.
  EXPECT_TRUE (dispatcher.log_eventually_has ("Legacy job registration of job 12 failed: "));
  EXPECT_EQ (newer->self_id (), rmt_no_actor_id);
  rmt_event_get_objects_count request;
  int32_t number = client->send (request, 12);
  rmt_message_t forwarded;
  ASSERT_TRUE (older->receive_raw (forwarded).ok ());
  // The holder is still the one that receives requests for job 12.
  EXPECT_EQ (forwarded.request_number, number);
  newer->expect_nothing_pending ();
  // Job 0 as well; the holder may register again under its own id.
  ASSERT_EQ (client->join (rmt_actor_type_t::JOB, 0), -2);
  EXPECT_EQ (client->join (rmt_actor_type_t::JOB, 0), -2);
  EXPECT_EQ (newer->register_as (rmt_actor_type_t::JOB, 0), RMT_ERROR_WRONG_JOB_ID);
  older.reset ();
  EXPECT_TRUE (eventually ([&] { return dispatcher.engine->disconnected_ids () == std::vector<rmt_actor_id_t> {12}; }));
  // Once the engine has seen the holder disconnect, id 12 is free for the other actor.
  EXPECT_EQ (newer->join (rmt_actor_type_t::JOB, 12), 12);
}

TEST_P (dispatcher_core, main_window_alias_reaches_the_registered_main_window)
{
  auto client = dispatcher.connect ();
  ASSERT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);

  rmt_event_get_objects_count request;
  // With no main window registered, the alias gives RMT_ERROR_NO_SUCH_TASK, and the refusal's peer
  // id is rmt_no_actor_id rather than the alias.
  int32_t number = client->send (request, rmt_main_window_actor_id);
  auto refusal = client->receive_as<rmt_event_error> ();
  ASSERT_NE (refusal, nullptr);
  EXPECT_EQ (refusal->error.code, RMT_ERROR_NO_SUCH_TASK);
  EXPECT_EQ (refusal->peer_actor_id, rmt_no_actor_id);
  EXPECT_EQ (refusal->request_number, number);

  auto main_window = dispatcher.connect ();
  // The main window takes the next counter id, -5; the alias now reaches it, and it sees the
  // client, -4, as sender.
  ASSERT_EQ (main_window->join (rmt_actor_type_t::MAIN_WINDOW), -5);
  number = client->send (request, rmt_main_window_actor_id);
  rmt_message_t forwarded;
  ASSERT_TRUE (main_window->receive_raw (forwarded).ok ());
  EXPECT_EQ (forwarded.peer_actor_id, -4);
  EXPECT_EQ (forwarded.request_number, number);
}

TEST_P (dispatcher_core, requests_to_absent_actors_get_error_answers)
{
  auto client = dispatcher.connect ();
  ASSERT_EQ (client->join (rmt_actor_type_t::CLIENT), -4);
  {
    auto gone = dispatcher.connect ();
    ASSERT_EQ (gone->join (rmt_actor_type_t::CLIENT), -5);
    auto job_zero = dispatcher.connect ();
    ASSERT_EQ (job_zero->join (rmt_actor_type_t::JOB, 0), -2);
    auto job_three = dispatcher.connect ();
    ASSERT_EQ (job_three->join (rmt_actor_type_t::JOB, 3), 3);
  }
  // The three actors disconnect when the block ends; waiting for all three records makes their ids
  // count as gone rather than never started.
  ASSERT_TRUE (eventually ([&] { return dispatcher.engine->disconnected_ids ().size () == 3; }));

  struct
  {
    rmt_actor_id_t receiver;
    int expected_code;
  } const cases[] = {
    {rmt_no_actor_id, RMT_ERROR_NO_SUCH_TASK},
    // Ids no actor has had: a job that never came, a counter id not handed
    // out yet (the counter is at -5).
    {7, RMT_ERROR_TASK_NOT_STARTED},
    {-6, RMT_ERROR_TASK_NOT_STARTED},
    // Actors that were here and have gone: their tasks have ended.
    {-5, RMT_ERROR_TASK_ENDED},
    {-2, RMT_ERROR_TASK_ENDED},
    {3, RMT_ERROR_TASK_ENDED},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.receiver);
      rmt_event_get_objects_count request;
      int32_t number = client->send (request, c.receiver);
      auto refusal = client->receive_as<rmt_event_error> ();
      ASSERT_NE (refusal, nullptr);
      EXPECT_EQ (refusal->error.code, c.expected_code);
      EXPECT_EQ (refusal->peer_actor_id, c.receiver);
      EXPECT_EQ (refusal->request_number, number);
    }

  // Once the engine knows a user for actor -5, the refusal for that gone actor names the user
  // after Receiver:.
  dispatcher.engine->set_user (-5, "alice");
  rmt_event_get_objects_count request;
  client->send (request, -5);
  auto refusal = client->receive_as<rmt_event_error> ();
  ASSERT_NE (refusal, nullptr);
  EXPECT_NE (std::strstr (refusal->error.description (), "Receiver: alice"), nullptr);
}

TEST_P (dispatcher_core, only_clients_hear_about_undeliverable_requests)
{
  auto job = dispatcher.connect ();
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 3), 3);
  rmt_event_get_objects_count request;
  // A job's request to an absent receiver gets no error answer; only clients are told.
  job->send (request, 40);
  job->expect_nothing_pending ();

  // An actor that has not registered is ignored, whatever it sends.
  auto stranger = dispatcher.connect ();
  stranger->send (request, 3);
  stranger->expect_nothing_pending ();
  job->expect_nothing_pending ();
  // The unregistered sender is ignored and the log names the event it sent.
  EXPECT_TRUE (dispatcher.log_eventually_has ("Ignoring event 'RMT_EVENT_GET_OBJECTS_COUNT' from not registered "
                                              "sender"));
}

TEST_P (dispatcher_core, broadcasts_job_notifications_to_clients_only)
{
  auto client = dispatcher.connect ();
  auto external = dispatcher.connect ();
  auto main_window = dispatcher.connect ();
  auto other_job = dispatcher.connect ();
  auto job = dispatcher.connect ();
  auto job_zero = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  external->join (rmt_actor_type_t::EXTERNAL_CLIENT);
  main_window->join (rmt_actor_type_t::MAIN_WINDOW);
  other_job->join (rmt_actor_type_t::JOB, 13);
  job->join (rmt_actor_type_t::JOB, 12);
  job_zero->join (rmt_actor_type_t::JOB, 0);

  struct
  {
    test_actor *sender;
    rmt_actor_id_t shown_job;
  } const senders[] = {{job.get (), 12}, {job_zero.get (), -2}};
  for (const auto &s : senders)
    {
      SCOPED_TRACE (s.shown_job);
      rmt_event_notification notification;
      notification.notification = RMT_NOTIFICATION_TASK_STARTED;
      s.sender->send (notification, rmt_dispatcher_actor_id);
      // The client, the external client and the main window each hear the notification once, with
      // request number -1; the sending job and the other job hear nothing.
      for (test_actor *listener : {client.get (), external.get (), main_window.get ()})
        {
          auto heard = listener->receive_as<rmt_event_notification> ();
          ASSERT_NE (heard, nullptr);
          EXPECT_EQ (heard->notification, RMT_NOTIFICATION_TASK_STARTED);
          EXPECT_EQ (heard->peer_actor_id, s.shown_job);
          EXPECT_EQ (heard->request_number, -1);
        }
      s.sender->expect_nothing_pending ();
      other_job->expect_nothing_pending ();
    }

  // A client has no job id: its notification goes nowhere.
  rmt_event_notification from_client;
  client->send (from_client, rmt_dispatcher_actor_id);
  // The client's notification reaches no listener, the client itself included.
  for (test_actor *listener : {client.get (), external.get (), main_window.get ()})
    listener->expect_nothing_pending ();
}

// An answer of the dispatcher's own too large for a frame goes as a
// refusal with 12 in its place; the asker's connection stays.
TEST_P (dispatcher_core, an_own_answer_too_large_for_a_frame_is_refused_and_the_connection_stays)
{
  // Building and packing an answer of 64 MiB is work, which a loaded
  // machine does slowly: the client waits as long as it takes.
  auto client = dispatcher.connect_patient ();
  client->join (rmt_actor_type_t::CLIENT);
  // feature_length makes the test engine's feature answer that long; at the full frame body limit
  // the packed answer no longer fits in one frame.
  dispatcher.engine->feature_length = size_t (default_max_frame_body_length);
  rmt_event_get_local_dispatcher_features features;
  client->send (features, rmt_dispatcher_actor_id);
  // receive_event returns whatever event comes next, and the cast shows it is an error and not the
  // answer.
  rmt_event_p refusal = client->receive_event ();
  auto *error = dynamic_cast<rmt_event_error *> (refusal.get ());
  ASSERT_NE (error, nullptr);
  EXPECT_EQ (error->error.code, RMT_ERROR_INVALID_SIZE);
  const std::string text = error->error.description ();
  EXPECT_EQ (text.rfind ("the answer is too large to send: a frame of ", 0), 0u) << text;
  EXPECT_NE (text.find ("more than the 67108864 a frame may carry"), std::string::npos) << text;
  // The refusal keeps the request number of the request it answers.
  EXPECT_EQ (error->request_number, features.request_number);

  // With the length back at 0 the same request is answered normally, which shows the connection
  // stayed open.
  dispatcher.engine->feature_length = 0;
  client->send (features, rmt_dispatcher_actor_id);
  auto answered = client->receive_as<rmt_event_get_local_dispatcher_features> ();
  ASSERT_NE (answered, nullptr);
  EXPECT_EQ (answered->features, (std::vector<std::string> {"test engine"}));
}

TEST_P (dispatcher_core, engine_answers_now_later_or_refuses)
{
  auto client = dispatcher.connect ();
  auto main_window = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (main_window->join (rmt_actor_type_t::MAIN_WINDOW), -5);

  rmt_event_get_local_dispatcher_features features;
  client->send (features, rmt_dispatcher_actor_id);
  auto answered = client->receive_as<rmt_event_get_local_dispatcher_features> ();
  ASSERT_NE (answered, nullptr);
  // The engine answers at once, so the event comes back marked as an answer.
  EXPECT_TRUE (answered->is_answer);
  EXPECT_EQ (answered->features, (std::vector<std::string> {"test engine"}));

  // Answered later: a delayed event to the main window, shown as from the
  // dispatcher, and a notification; the requester gets nothing.
  rmt_event_kill_job kill;
  kill.job_id_to_kill = 21;
  client->send (kill, rmt_dispatcher_actor_id);
  auto finished = main_window->receive_as<rmt_event_actor_finished> ();
  ASSERT_NE (finished, nullptr);
  EXPECT_EQ (finished->finished_actor_id, 21);
  EXPECT_EQ (finished->peer_actor_id, rmt_dispatcher_actor_id);
  for (test_actor *listener : {client.get (), main_window.get ()})
    {
      auto heard = listener->receive_as<rmt_event_notification> ();
      ASSERT_NE (heard, nullptr);
      EXPECT_EQ (heard->notification, RMT_NOTIFICATION_TASK_ENDED);
      EXPECT_EQ (heard->peer_actor_id, 21);
    }
  // The kill request itself gets no direct answer; only the notification reached the requester.
  client->expect_nothing_pending ();

  rmt_event_get_queues queues;
  int32_t number = client->send (queues, rmt_dispatcher_actor_id);
  auto refusal = client->receive_as<rmt_event_error> ();
  ASSERT_NE (refusal, nullptr);
  EXPECT_EQ (refusal->request_number, number);
  // The engine refuses this request, and its text comes back prefixed with the event name.
  EXPECT_EQ (refusal->error.code, RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE);
  EXPECT_STREQ (refusal->error.text, "event RMT_EVENT_GET_QUEUES: not in the test engine");
}

TEST_P (dispatcher_core, sender_of_a_request_hears_when_the_receiver_goes)
{
  auto client = dispatcher.connect ();
  auto job = dispatcher.connect ();
  client->join (rmt_actor_type_t::CLIENT);
  ASSERT_EQ (job->join (rmt_actor_type_t::JOB, 12), 12);

  // Answered before the job goes: nothing more arrives.
  rmt_event_get_objects_count first;
  client->send (first, 12);
  rmt_message_t forwarded;
  ASSERT_TRUE (job->receive_raw (forwarded).ok ());
  ASSERT_TRUE (forwarded.parse_xml ().ok ());
  rmt_event_get_objects_count answer;
  ASSERT_TRUE (answer.read (forwarded).ok ());
  job->send (answer, answer.peer_actor_id, true);
  // The first request is answered before the job goes, so it leaves nothing outstanding to report
  // later.
  ASSERT_NE (client->receive_as<rmt_event_get_objects_count> (), nullptr);

  rmt_event_get_objects_count second;
  int32_t number = client->send (second, 12);
  ASSERT_TRUE (job->receive_raw (forwarded).ok ());
  // The job disconnects with the second request unanswered.
  job.reset ();
  auto lost = client->receive_as<rmt_event_error> ();
  ASSERT_NE (lost, nullptr);
  EXPECT_EQ (lost->error.code, RMT_ERROR_CONNECTION_LOST);
  // Whose connection: the client's own holds.
  EXPECT_STREQ (lost->error.description (), "Connection lost: the connection of the job with id 12 closed before it answered");
  EXPECT_EQ (lost->request_number, number);
  // The loss is reported for the outstanding request only, with its request number and with the
  // job as peer.
  EXPECT_EQ (lost->peer_actor_id, 12);
  client->expect_nothing_pending ();
  // The engine has recorded only job 12 as disconnected; the client is still connected.
  EXPECT_EQ (dispatcher.engine->disconnected_ids (), (std::vector<rmt_actor_id_t> {12}));
}

TEST_P (dispatcher_core, error_event_to_the_dispatcher_closes_the_sender)
{
  auto bystander = dispatcher.connect ();
  auto actor = dispatcher.connect ();
  bystander->join (rmt_actor_type_t::CLIENT);
  actor->join (rmt_actor_type_t::CLIENT);
  rmt_event_error error;
  error.error = rmt_error_t (RMT_ERROR_TIMEOUT, "late");
  // An error event sent to the dispatcher makes it close the sender's connection and log the error
  // text.
  actor->send (error, rmt_dispatcher_actor_id);
  rmt_message_t nothing;
  EXPECT_EQ (actor->receive_raw (nothing).code, RMT_ERROR_CONNECTION_LOST);
  // The other client's connection is untouched and receives nothing.
  bystander->expect_nothing_pending ();
  EXPECT_TRUE (dispatcher.log_eventually_has ("received RMT_EVENT_ERROR. Error message is late"));
}

TEST_P (dispatcher_core, damaged_frame_closes_only_its_connection)
{
  auto good = dispatcher.connect ();
  auto damaged = dispatcher.connect ();
  ASSERT_EQ (good->join (rmt_actor_type_t::CLIENT), -4);
  ASSERT_EQ (damaged->join (rmt_actor_type_t::CLIENT), -5);

  // A header with a wrong first magic.
  unsigned char garbage[24];
  // 24 bytes of 0x5a fill more than a header, whose first magic then cannot match.
  std::memset (garbage, 0x5a, sizeof garbage);
  int32_t sent = 0;
  ASSERT_TRUE (damaged->transport->send (garbage, sizeof garbage, sent).ok ());
  rmt_message_t nothing;
  // Only the damaged connection is closed, as the receive on it reports.
  EXPECT_EQ (damaged->receive_raw (nothing).code, RMT_ERROR_CONNECTION_LOST);

  good->expect_nothing_pending ();
  auto newcomer = dispatcher.connect ();
  // The counter goes on past -5, taken by the damaged connection, so the newcomer gets -6.
  EXPECT_EQ (newcomer->join (rmt_actor_type_t::CLIENT), -6);
  EXPECT_TRUE (dispatcher.log_eventually_has ("failed to receive message from: client on "));
}

TEST_P (dispatcher_core, unreadable_request_to_the_dispatcher_is_refused)
{
  auto actor = dispatcher.connect ();
  rmt_message_t message;
  message.xml_text = "<message><event_id";
  message.request_number = 9;
  // The XML is cut off inside a tag, so the dispatcher cannot read the event.
  ASSERT_TRUE (actor->channel.send (message, rmt_dispatcher_actor_id).ok ());
  auto refusal = actor->receive_as<rmt_event_error> ();
  ASSERT_NE (refusal, nullptr);
  EXPECT_EQ (refusal->error.code, RMT_ERROR_CANNOT_UNPACK_XML);
  // The request number 9 still comes back, since it travels outside the unreadable XML.
  EXPECT_EQ (refusal->request_number, 9);
  actor->expect_nothing_pending ();
}

TEST_P (dispatcher_core, frame_header_in_pieces_is_read_whole)
{
  auto actor = dispatcher.connect ();
  rmt_event_get_self_actor_id query;
  query.request_number = 4;
  query.peer_actor_id = rmt_dispatcher_actor_id;
  rmt_message_t message;
  ASSERT_TRUE (query.write (message).ok ());

  // The frame as the channel would write it: header, body, trailer.
  std::vector<unsigned char> body = packed_bytes (message);
  std::vector<unsigned char> frame;
  auto append_word = [&] (uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8)
      frame.push_back (static_cast<unsigned char> (word >> shift));
  };
  // Five little-endian words: the first magic, a zero word, request number 4, the body length plus
  // 4 for the trailer, and the second magic.
  append_word (frame_first_magic);
  append_word (0);
  append_word (4);
  append_word (static_cast<uint32_t> (body.size () + 4));
  append_word (frame_second_magic);
  frame.insert (frame.end (), body.begin (), body.end ());
  append_word (frame_trailer);

  // Five pieces: 0–3 inside the first word, 3–11 into the third word, 11–20 to the end of the five
  // header words, 20–26 into the body, then the rest.
  size_t cuts[] = {0, 3, 11, 20, 26, frame.size ()};
  for (size_t i = 0; i + 1 < std::size (cuts); ++i)
    {
      int32_t sent = 0;
      ASSERT_TRUE (actor->transport
                     ->send (frame.data () + cuts[i], static_cast<int32_t> (cuts[i + 1] - cuts[i]), sent)
                     .ok ());
      ASSERT_EQ (sent, static_cast<int32_t> (cuts[i + 1] - cuts[i]));
      // Pausing 30 ms between pieces makes it likely the dispatcher reads each piece on its own
      // and has to put the header together.
      std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }
  auto answer = actor->receive_as<rmt_event_get_self_actor_id> ();
  ASSERT_NE (answer, nullptr);
  EXPECT_EQ (answer->request_number, 4);
  // The connection never registered, so the dispatcher answers with rmt_no_actor_id.
  EXPECT_EQ (answer->actor_id, rmt_no_actor_id);
}

TEST_P (dispatcher_core, stop_ends_the_loop_and_closes_every_connection)
{
  auto first = dispatcher.connect ();
  auto second = dispatcher.connect ();
  first->join (rmt_actor_type_t::CLIENT);
  second->join (rmt_actor_type_t::JOB, 4);

  // stop runs on another thread so that wait_for can fail the test if stopping takes longer than 5
  // seconds.
  auto stopped = std::async (std::launch::async, [&] { dispatcher.stop (); });
  EXPECT_EQ (stopped.wait_for (std::chrono::seconds (5)), std::future_status::ready);
  stopped.wait ();
  for (test_actor *actor : {first.get (), second.get ()})
    {
      rmt_message_t nothing;
      // Every actor's connection is closed by the stop, a client and a job alike.
      EXPECT_EQ (actor->receive_raw (nothing).code, RMT_ERROR_CONNECTION_LOST);
    }
  // The engine was given at least one turn while the loop ran.
  EXPECT_GT (dispatcher.engine->turns.load (), 0);
}

// How many connections a loop of that kind serves at once.
int connection_limit (loop_kind_t kind)
{
  // The TCP loop's limit is its connection maximum; the local-socket loop's limit is the size of
  // its instance table.
  return kind == loop_kind_t::tcp ? rmt_server_socket_loop::max_connections : rmt_pipe_instance_table_t::instance_count;
}

TEST_P (dispatcher_core, connections_beyond_the_limit_are_refused)
{
  const int limit = connection_limit (GetParam ());
  std::vector<std::unique_ptr<test_actor>> actors;
  for (int i = 0; i < limit; ++i)
    {
      actors.push_back (dispatcher.connect ());
      // Answered: the dispatcher has taken this connection.
      ASSERT_EQ (actors.back ()->self_id (), rmt_no_actor_id);
    }
  auto refused = dispatcher.connect ();
  rmt_message_t nothing;
  // The connection past the limit is closed without an answer, and the accepted ones are not
  // disturbed.
  EXPECT_EQ (refused->receive_raw (nothing).code, RMT_ERROR_CONNECTION_LOST);
  actors.front ()->expect_nothing_pending ();

  // A freed place takes the next connection.
  actors.back ().reset ();
  // The last accepted connection has id limit - 1; its close in the log shows the place is free
  // before the newcomer connects.
  ASSERT_TRUE (eventually ([&] { return dispatcher.log ().find ("connection with id " + std::to_string (limit - 1)
                                                               + " closed")
                                        != std::string::npos; }));
  auto newcomer = dispatcher.connect ();
  EXPECT_EQ (newcomer->self_id (), rmt_no_actor_id);
}

// A dispatcher whose connections must register within 300 ms.
class unregistered_connections : public testing::TestWithParam<loop_kind_t>
{
protected:
  static constexpr int32_t timeout_ms = 300;
  // The default pending-output limit is kept and the time-out is set to timeout_ms.
  running_dispatcher dispatcher {GetParam (), rmt_server::default_max_pending_output, {}, timeout_ms};
};

INSTANTIATE_TEST_SUITE_P (loops, unregistered_connections,
                          testing::Values (loop_kind_t::tcp, loop_kind_t::local_socket), loop_kind_name);

// Peers that connect and stay silent (one of them after a byte) take every
// place the loop has; once the time-out has passed each is closed with a
// log line that names it, and a client registers. A registered actor stays.
TEST_P (unregistered_connections, are_closed_after_the_time_out_and_a_client_registers_again)
{
  const int limit = connection_limit (GetParam ());
  std::vector<std::unique_ptr<test_actor>> silent;
  for (int i = 0; i < limit; ++i)
    silent.push_back (dispatcher.connect ());
  const unsigned char byte = 0;
  int32_t sent = 0;
  // One byte on the first peer begins a frame but does not register it, so it is closed like the
  // silent ones.
  ASSERT_TRUE (silent.front ()->transport->send (&byte, 1, sent).ok ());

  for (const auto &peer : silent)
    {
      rmt_message_t nothing;
      EXPECT_EQ (peer->receive_raw (nothing).code, RMT_ERROR_CONNECTION_LOST);
    }
  // The log line carries the time-out, here 300 ms.
  const std::string closed_line = "did not register within 300 ms";
  auto closed = [&] {
    const std::string log = dispatcher.log ();
    int lines = 0;
    for (size_t at = log.find (closed_line); at != std::string::npos; at = log.find (closed_line, at + 1))
      ++lines;
    return lines;
  };
  // Each of the limit connections is closed with its own log line.
  EXPECT_TRUE (eventually ([&] { return closed () == limit; })) << dispatcher.log ();
  // The log names the peer: over TCP by address and port, over the local socket by the connecting
  // process, which is this test.
  const std::string peer = GetParam () == loop_kind_t::tcp ? "(127.0.0.1 port "
                                                           : "from local (process " + std::to_string (getpid ()) + ")";
  EXPECT_NE (dispatcher.log ().find (peer), std::string::npos) << dispatcher.log ();

  auto client = dispatcher.connect ();
  const rmt_actor_id_t id = client->join (rmt_actor_type_t::CLIENT);
  // Waiting twice the time-out shows that a registered client is not closed.
  std::this_thread::sleep_for (std::chrono::milliseconds (2 * timeout_ms));
  EXPECT_EQ (client->self_id (), id);
}

TEST_P (dispatcher_core, no_socket_outlives_an_exec)
{
  auto actor = dispatcher.connect ();
  actor->join (rmt_actor_type_t::CLIENT);
  // Every socket of the process: the listening one, the accepted ones and
  // the actor's.
  int sockets = 0;
  for (const auto &entry : std::filesystem::directory_iterator ("/proc/self/fd"))
    {
      std::error_code error;
      std::string target = std::filesystem::read_symlink (entry.path (), error).string ();
      // A link that cannot be read, or that does not start with "socket:", is skipped.
      if (error || target.rfind ("socket:", 0) != 0)
        continue;
      int descriptor = std::stoi (entry.path ().filename ().string ());
      ++sockets;
      // Every socket must carry FD_CLOEXEC, so a program started by exec inherits none of them.
      EXPECT_TRUE (fcntl (descriptor, F_GETFD) & FD_CLOEXEC) << target;
    }
  // There are at least three: the listening socket, the accepted one and the actor's end.
  EXPECT_GE (sockets, 3);
}

TEST (dispatcher_core_log, log_that_cannot_be_opened_is_still_listed)
{
  register_event_groups ();
  auto owned_engine = std::make_unique<test_engine> ();
  test_engine *engine = owned_engine.get ();
  rmt_server server (std::move (owned_engine));
  temp_folder folder;
  std::string unreachable = folder / "missing/dispatcher.log";
  // The log opens in a folder that does not exist, so open_log_file returns -1.
  EXPECT_EQ (server.open_log_file (unreachable), -1);
  // The path is still listed as an output file of the engine, and the engine is still given a log.
  EXPECT_EQ (engine->output_file_list (), (std::vector<std::string> {unreachable}));
  EXPECT_NE (engine->log, nullptr);
}

}
