/*
 * Tests rmt_answer_handler_t, which keeps the requests a connection has sent, matches answers,
 * error answers and notifications to them by request number and sending actor, stores the results
 * and lets callers wait for them. Steps are small records built by helper functions and played on
 * a handler by run_step; the sequences table gives, for each list of steps, the code and bound
 * value a caller's request handle then sees. Further tests cover the handler's job tracker (it
 * hears of a job's end or a lost connection before any waiting caller wakes), waiting on several
 * numbers, wake-ups across threads, and the log line for an answer from the wrong actor. Requests
 * and answers are probe events whose value_out points into a map kept by each test.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "connection_test_support.h"
#include "probe_event.h"
#include "protocol/events/base_events.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "protocol/connection/rmt_connection_log.h"
#include "protocol/connection/rmt_job_tracker.h"
#include "protocol/connection/rmt_request_handle.h"

namespace
{

// Two probe event ids; an answer with other_id to a plain_id request is an answer of another
// class.
constexpr int32_t plain_id = 12;
constexpr int32_t other_id = 13;
// The code a zero time-out wait gives when nothing is stored for a request.
constexpr int no_answer = RMT_ERROR_WAIT_TIMEOUT;

// Each kind maps to one handler call in run_step.
enum class step_kind
{
  send,
  send_listening,
  answer,
  error_answer,
  notify,
  release,
  lose,
  know_main_window,
};

// One thing that happens to the handler. `value` is the answer's value,
// the error code or the notification type.
struct step_t
{
  step_kind kind;
  // Steps that do not use a number or an actor leave them at -1.
  int32_t number = -1;
  rmt_actor_id_t actor = -1;
  int32_t value = 0;
  // The event id of the probe sent or answered; only send and answer set it.
  int32_t id = plain_id;
};

step_t send (int32_t number, rmt_actor_id_t to, int32_t id = plain_id)
{
  return {step_kind::send, number, to, 0, id};
}
step_t send_listening (int32_t number, rmt_actor_id_t to)
{
  return {step_kind::send_listening, number, to};
}
step_t answer (int32_t number, rmt_actor_id_t from, int32_t value, int32_t id = plain_id)
{
  return {step_kind::answer, number, from, value, id};
}
step_t error (int32_t number, rmt_actor_id_t from, int code)
{
  return {step_kind::error_answer, number, from, code};
}
// The actor is the job the notification is about, the value is the notification type, and the
// number is only set when a test needs it.
step_t notify (rmt_actor_id_t job_actor, int type, int32_t number = -1)
{
  return {step_kind::notify, number, job_actor, type};
}
step_t release (int32_t number)
{
  return {step_kind::release, number};
}
step_t lose ()
{
  return {step_kind::lose};
}
step_t know_main_window (rmt_actor_id_t actor)
{
  return {step_kind::know_main_window, -1, actor};
}

// What the caller of a request gets: the outcome of taking and applying its
// answer (no_answer: nothing stored), and the value bound output received.
struct outcome_t
{
  // The outcome a request number must show; output is compared only when code is 0.
  int32_t number;
  int code;
  int32_t output = 0;
};

struct sequence_t
{
  const char *name;
  std::vector<step_t> steps;
  std::vector<outcome_t> outcomes;
};

// Builds a notification the way it would arrive from job_actor, carrying the given request number.
std::unique_ptr<rmt_event_notification> make_notification (rmt_actor_id_t job_actor, int type, int32_t number)
{
  auto event = std::make_unique<rmt_event_notification> ();
  event->notification = static_cast<rmt_notification_type_t> (type);
  event->peer_actor_id = job_actor;
  event->request_number = number;
  return event;
}

void run_step (rmt_answer_handler_t &handler, const step_t &step, std::map<int32_t, int32_t> &outputs)
{
  switch (step.kind)
    {
    case step_kind::send:
    case step_kind::send_listening:
      {
        // The request's value_out points at the map entry for its number. std::map keeps entries
        // in place, so the pointer stays valid as later steps add numbers.
        auto request = make_probe (step.id, step.number, step.actor);
        request->value_out = &outputs[step.number];
        request->listening = step.kind == step_kind::send_listening;
        // The handler gets a clone, and a matching answer takes its value_out from that clone
        // through take_answer_target; this is how an applied answer writes into outputs.
        handler.register_pending (request->clone ());
        break;
      }
    case step_kind::answer:
      // The answer's value is applied to the caller's binding; a negative value makes apply_answer
      // fail with the matching code.
      handler.handle (make_probe (step.id, step.number, step.actor, step.value));
      break;
    case step_kind::error_answer:
      {
        rmt_actor_id_t from = step.actor;
        handler.handle (make_error_event (rmt_error_t (step.value), from, step.number));
        break;
      }
    case step_kind::notify:
      handler.handle (make_notification (step.actor, step.value, step.number));
      break;
    case step_kind::release:
      // Ends the caller's interest in the number; later answers to it are dropped, as the
      // sequences show.
      handler.release (step.number, true);
      break;
    case step_kind::lose:
      // Fails what is pending and makes later requests fail at once, as the sequences show.
      handler.on_connection_lost ();
      break;
    case step_kind::know_main_window:
      handler.set_main_window_actor_id (step.actor);
      break;
    }
}

// What the caller of a request sees: its answer's code, and whether the
// job tracker had the job ended by then.
using failure_t = std::pair<int, bool>;

std::future<failure_t> caller_of (int32_t number, const std::shared_ptr<rmt_answer_handler_t> &handler,
                                  rmt_job_tracker_t &jobs, int32_t job)
{
  // The handler is captured by shared_ptr copy so it outlives the test's own steps. The job's
  // state is read right after the wait returns, so the pair shows whether the tracker heard of the
  // end before the caller woke.
  return std::async (std::launch::async, [number, handler, &jobs, job] {
    rmt_request_handle_t handle;
    handle.fill (number, handler);
    const int code = handle.wait (-1).code;
    return failure_t {code, jobs.is_job_ended (job)};
  });
}

} // namespace

TEST (rmt_answer_handler, sequences)
{
  // As the table shows, 0 acts as the dispatcher, -2 as job 0, and -3 as the main window, for
  // which -5 stands in until a main window is known. -1 is where the dispatcher's errors for
  // main-window requests come from, and RMT_ERROR_TASK_ENDED is the code the names call 33.
  const sequence_t sequences[] = {
    {"an answer before the wait is stored", {send (1, 0), answer (1, 0, 9)}, {{1, 0, 9}}},
    {"answers are matched by number", {send (1, 0), send (2, 0), answer (2, 0, 5)}, {{1, no_answer}, {2, 0, 5}}},
    {"an answer nobody waits for is dropped", {answer (4, 0, 9)}, {{4, no_answer}}},
    {"a released request's late answer is dropped", {send (1, 0), release (1), answer (1, 0, 9)}, {{1, no_answer}}},
    {"released once: a second late answer has no pending request",
     {send (1, 0), release (1), answer (1, 0, 9), answer (1, 0, 9)},
     {{1, no_answer}}},
    {"an answer of another class", {send (1, 0), answer (1, 0, 9, other_id)}, {{1, RMT_ERROR_WRONG_ANSWER}}},
    {"a failing answer callback", {send (1, 0), answer (1, 0, -RMT_ERROR_CUSTOM)}, {{1, RMT_ERROR_CUSTOM}}},
    {"a listening request merges its answers", {send_listening (1, 0), answer (1, 0, 2), answer (1, 0, 3)}, {{1, 0, 5}}},
    {"the actor the request went to answers", {send (1, 7), answer (1, 7, 3)}, {{1, 0, 3}}},
    {"another actor's answer is dropped and the request stays pending",
     {send (1, 7), answer (1, 8, 3), answer (1, 7, 4)},
     {{1, 0, 4}}},
    {"another job's error is dropped", {send (1, 7), error (1, 8, RMT_ERROR_TASK_ENDED)}, {{1, no_answer}}},
    {"the dispatcher answers any request with an error",
     {send (1, 7), error (1, 0, RMT_ERROR_TASK_NOT_STARTED)},
     {{1, RMT_ERROR_TASK_NOT_STARTED}}},
    {"the dispatcher's plain answer to a job's request is dropped", {send (1, 7), answer (1, 0, 3)}, {{1, no_answer}}},
    {"the main window's stand-in answers", {send (1, -3), answer (1, -5, 2)}, {{1, 0, 2}}},
    {"a job cannot stand in for the main window", {send (1, -3), answer (1, 7, 2)}, {{1, no_answer}}},
    {"a known main window alone stands in for -3",
     {know_main_window (-6), send (1, -3), answer (1, -5, 2), answer (1, -6, 4)},
     {{1, 0, 4}}},
    {"no main window: the dispatcher's error comes from -1",
     {send (1, -3), error (1, -1, RMT_ERROR_NO_SUCH_TASK)},
     {{1, RMT_ERROR_NO_SUCH_TASK}}},
    {"a plain answer from -1 is dropped", {send (1, -3), answer (1, -1, 2)}, {{1, no_answer}}},
    {"an error from -1 answers only the main window's requests",
     {send (1, 7), error (1, -1, RMT_ERROR_NO_SUCH_TASK)},
     {{1, no_answer}}},
    {"a job's end fails the requests sent to it",
     {send (1, 7), send (2, 8), notify (7, RMT_NOTIFICATION_TASK_ENDED)},
     {{1, RMT_ERROR_TASK_ENDED}, {2, no_answer}}},
    {"job 0 is actor -2", {send (1, -2), notify (-2, RMT_NOTIFICATION_TASK_ENDED)}, {{1, RMT_ERROR_TASK_ENDED}}},
    {"an answer 33 to a job's request fails its other requests as its end does",
     {send (1, 7), send (2, 7), send (3, 8), error (1, 7, RMT_ERROR_TASK_ENDED)},
     {{1, RMT_ERROR_TASK_ENDED}, {2, RMT_ERROR_TASK_ENDED}, {3, no_answer}}},
    {"so does the dispatcher's 33 to a job's request",
     {send (1, -2), send (2, -2), error (1, 0, RMT_ERROR_TASK_ENDED)},
     {{1, RMT_ERROR_TASK_ENDED}, {2, RMT_ERROR_TASK_ENDED}}},
    {"a 33 to a request that went to no job ends nothing",
     {send (1, 0), send (2, 7), send (3, -3), error (1, 0, RMT_ERROR_TASK_ENDED), error (3, -5, RMT_ERROR_TASK_ENDED)},
     {{1, RMT_ERROR_TASK_ENDED}, {2, no_answer}, {3, RMT_ERROR_TASK_ENDED}}},
    {"a released request's 33 ends nothing",
     {send (1, 7), send (2, 7), release (1), error (1, 7, RMT_ERROR_TASK_ENDED)},
     {{1, no_answer}, {2, no_answer}}},
    {"connection loss fails every pending request",
     {send (1, 0), send (2, 7), send (3, -3), lose ()},
     {{1, RMT_ERROR_CONNECTION_LOST}, {2, RMT_ERROR_CONNECTION_LOST}, {3, RMT_ERROR_CONNECTION_LOST}}},
    {"an answer stored before the loss stays", {send (1, 0), answer (1, 0, 9), lose ()}, {{1, 0, 9}}},
    {"a request made after the loss fails at once", {lose (), send (1, 0)}, {{1, RMT_ERROR_CONNECTION_LOST}}},
    {"a second loss changes nothing",
     {send (1, 0), lose (), answer (1, 0, 9), lose ()},
     {{1, RMT_ERROR_CONNECTION_LOST}}},
  };
  for (const sequence_t &sequence : sequences)
    {
      SCOPED_TRACE (sequence.name);
      // Each sequence gets a fresh handler, so no state carries over between entries.
      auto handler = std::make_shared<rmt_answer_handler_t> ();
      std::map<int32_t, int32_t> outputs;
      for (const step_t &step : sequence.steps)
        run_step (*handler, step, outputs);
      for (const outcome_t &expected : sequence.outcomes)
        {
          SCOPED_TRACE (expected.number);
          rmt_request_handle_t handle;
          handle.fill (expected.number, handler);
          // A zero time-out wait only takes what is already stored, so a request with nothing
          // stored gives no_answer.
          EXPECT_EQ (handle.wait (0).code, expected.code);
          if (expected.code == 0)
            {
              EXPECT_EQ (outputs[expected.number], expected.output);
            }
        }
    }
}

TEST (rmt_answer_handler, a_notification_is_recognised_before_released_numbers)
{
  auto jobs = std::make_shared<rmt_job_tracker_t> ();
  // No log, but a job tracker, so the notification's effect on job 7 can be seen.
  rmt_answer_handler_t handler (nullptr, jobs);
  std::map<int32_t, int32_t> outputs;
  run_step (handler, send (3, 0), outputs);
  run_step (handler, release (3), outputs);
  // The notification carries the released number 3, yet it is handled as a notification and not
  // dropped as a late answer to 3.
  run_step (handler, notify (7, RMT_NOTIFICATION_TASK_STARTED, 3), outputs);
  EXPECT_TRUE (jobs->is_job_known (7));
  // The released number still waits for its own late answer.
  EXPECT_TRUE (handler.is_number_in_use (3));
  // The late answer finally frees number 3.
  run_step (handler, answer (3, 0, 1), outputs);
  EXPECT_FALSE (handler.is_number_in_use (3));
}

TEST (rmt_answer_handler, numbers_in_use_are_pending_answered_or_released)
{
  rmt_answer_handler_t handler;
  std::map<int32_t, int32_t> outputs;
  // 1 stays pending, 2 holds an answer not yet taken, and 3 is released with no late answer yet;
  // all three count as in use, while 4 was never sent.
  for (step_t step : {send (1, 0), send (2, 0), answer (2, 0, 1), send (3, 0), release (3)})
    run_step (handler, step, outputs);
  for (int32_t number : {1, 2, 3})
    EXPECT_TRUE (handler.is_number_in_use (number)) << number;
  EXPECT_FALSE (handler.is_number_in_use (4));
}

TEST (rmt_answer_handler, wait_takes_the_first_listed_answer_and_times_out_on_the_monotonic_clock)
{
  rmt_answer_handler_t handler;
  std::map<int32_t, int32_t> outputs;
  for (step_t step : {send (1, 0), send (2, 0), send (3, 0), answer (3, 0, 3), answer (2, 0, 2)})
    run_step (handler, step, outputs);
  // The answered numbers are listed in the order 3 then 2, with 1 unanswered in front of them.
  const int32_t numbers[] = {1, 3, 2};
  int32_t index = -1;
  rmt_event_p taken;
  ASSERT_TRUE (handler.wait (numbers, 3, index, 0, taken).ok ());
  // index is the position in the given list (3 is at position 1), not the request number.
  EXPECT_EQ (index, 1);
  EXPECT_EQ (taken->request_number, 3);
  // Waiting took the answer for 3 off the handler; the one for 2 stays for a later wait.
  EXPECT_FALSE (handler.has_answer (3));
  EXPECT_TRUE (handler.has_answer (2));

  // Time-out 0 keeps looking until a whole millisecond has passed.
  const int32_t unanswered[] = {1};
  taken.reset ();
  const auto start = std::chrono::steady_clock::now ();
  // On time-out, index and taken are left at "none".
  EXPECT_EQ (handler.wait (unanswered, 1, index, 0, taken).code, RMT_ERROR_WAIT_TIMEOUT);
  EXPECT_GE (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (1));
  EXPECT_EQ (index, -1);
  EXPECT_EQ (taken, nullptr);
}

TEST (rmt_answer_handler, a_waiter_wakes_when_its_answer_arrives)
{
  rmt_answer_handler_t handler;
  std::map<int32_t, int32_t> outputs;
  run_step (handler, send (1, 0), outputs);
  auto waited = std::async (std::launch::async, [&handler] {
    const int32_t numbers[] = {1};
    int32_t index = -1;
    rmt_event_p taken;
    // A time-out of -1 makes this waiter sleep until its answer comes.
    return handler.wait (numbers, 1, index, -1, taken).code;
  });
  run_step (handler, answer (1, 0, 4), outputs);
  EXPECT_EQ (waited.get (), 0);
}

TEST (rmt_answer_handler, each_waiter_is_woken_by_its_own_answers)
{
  auto jobs = std::make_shared<rmt_job_tracker_t> ();
  rmt_answer_handler_t handler (nullptr, jobs);
  std::map<int32_t, int32_t> outputs;
  for (int32_t number : {1, 2, 3})
    run_step (handler, send (number, 0), outputs);
  auto wait_for = [&handler] (std::vector<int32_t> numbers) {
    return std::async (std::launch::async, [&handler, numbers] {
      int32_t index = -1;
      rmt_event_p taken;
      // A long time-out keeps a missed wake-up from hanging the test. The lambda returns the list
      // index on success and the negated code on failure, so the two cannot be confused.
      rmt_error_t waited = handler.wait (numbers.data (), static_cast<int32_t> (numbers.size ()), index, 20000, taken);
      return waited.ok () ? index : -waited.code;
    });
  };
  auto first_or_third = wait_for ({1, 3});
  auto second = wait_for ({2});
  // Answering 2 may wake only the waiter that lists 2.
  run_step (handler, answer (2, 0, 5), outputs);
  EXPECT_EQ (second.get (), 0);
  // 20 ms later the other waiter must still be asleep: an answer to a number it does not list did
  // not end its wait.
  EXPECT_EQ (first_or_third.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  run_step (handler, answer (3, 0, 6), outputs);
  // 3 is at position 1 in {1, 3}.
  EXPECT_EQ (first_or_third.get (), 1);

  // A job wait sleeps through answers and wakes for the notification.
  auto job_ended = std::async (std::launch::async, [&jobs] { return jobs->wait_job_ended (4, jobs->mark ()).code; });
  run_step (handler, answer (1, 0, 7), outputs);
  EXPECT_EQ (job_ended.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  run_step (handler, notify (4, RMT_NOTIFICATION_TASK_ENDED), outputs);
  EXPECT_EQ (job_ended.get (), 0);
}

// The tracker hears of a job's end before the requests sent to the job
// fail, and of the connection loss before every request fails; a new
// connection resets both.
TEST (rmt_answer_handler, tells_its_job_tracker_first)
{
  auto jobs = std::make_shared<rmt_job_tracker_t> ();
  auto handler = std::make_shared<rmt_answer_handler_t> (nullptr, jobs);
  std::map<int32_t, int32_t> outputs;
  // Both jobs are known as started, so their ends and the loss can be seen on the tracker.
  jobs->mark_jobs_started ({7, 8});
  run_step (*handler, send (1, 7), outputs);
  // Whoever sees the request fail finds the job ended.
  auto waiter = caller_of (1, handler, *jobs, 7);
  run_step (*handler, notify (7, RMT_NOTIFICATION_TASK_ENDED), outputs);
  // true here shows the tracker recorded job 7's end before the caller's request failed.
  EXPECT_EQ (waiter.get (), (failure_t {RMT_ERROR_TASK_ENDED, true}));

  run_step (*handler, send (2, 8), outputs);
  run_step (*handler, lose (), outputs);
  EXPECT_TRUE (jobs->is_job_ended (8));
  // After the loss a wait for a job to start fails with the loss itself.
  EXPECT_EQ (jobs->wait_job_started (8, jobs->mark ()).code, RMT_ERROR_CONNECTION_LOST);
  // reset clears the tracker's jobs along with the handler, ready for a new connection.
  handler->reset ();
  EXPECT_FALSE (jobs->is_job_known (8));
  EXPECT_FALSE (jobs->is_job_known (7));
}

// An answer 33 to a request sent to a job tells the tracker of the job's
// end before its caller sees it, as the end notice does (whose loss on the
// way it stands for): a wait on the job's life ends with 33, and the
// notice coming later changes nothing.
TEST (rmt_answer_handler, an_answer_that_the_job_has_ended_tells_the_tracker_first)
{
  auto jobs = std::make_shared<rmt_job_tracker_t> ();
  auto handler = std::make_shared<rmt_answer_handler_t> (nullptr, jobs);
  std::map<int32_t, int32_t> outputs;
  jobs->mark_jobs_started ({7});
  // A held life and a mark taken before the request let the waiter below see the end that the
  // error answer causes.
  const rmt_job_tracker_t::life_p life = jobs->hold_life (7);
  const rmt_job_tracker_t::mark_t since = jobs->mark ();
  auto waiting = std::async (std::launch::async, [&] {
    return jobs->wait_life_notification (RMT_NOTIFICATION_TASK_STATUS_CHANGED, life, since).code;
  });
  run_step (*handler, send (1, 7), outputs);
  auto caller = caller_of (1, handler, *jobs, 7);
  // The error comes from the dispatcher (0), yet it ends job 7 because the request went to 7.
  run_step (*handler, error (1, 0, RMT_ERROR_TASK_ENDED), outputs);
  EXPECT_EQ (caller.get (), (failure_t {RMT_ERROR_TASK_ENDED, true}));
  EXPECT_EQ (waiting.get (), RMT_ERROR_TASK_ENDED);
  const rmt_job_tracker_t::mark_t ended = jobs->mark ();
  run_step (*handler, notify (7, RMT_NOTIFICATION_TASK_ENDED), outputs);
  // An unchanged mark shows the later end notice was not recorded as a new event.
  EXPECT_EQ (jobs->mark (), ended);
}

// A waiter first spins a little, then sleeps: answers that arrive at every
// moment around the end of the spin (before it, during the switch to
// sleeping, after it) must each wake their waiter.
TEST (rmt_answer_handler, an_answer_arriving_around_the_end_of_the_spin_is_never_missed)
{
  constexpr int rounds = 5000;
  rmt_answer_handler_t handler;
  std::map<int32_t, int32_t> outputs;
  int missed = 0;
  std::thread answering;
  for (int32_t round = 0; round < rounds && missed == 0; ++round)
    {
      // Numbers repeat every 1000 rounds; each one is answered and taken before it is reused.
      const int32_t number = round % 1000;
      run_step (handler, send (number, 0), outputs);
      // Busy-waited: a sleep would add the timer's slack.
      const auto due = std::chrono::steady_clock::now () + std::chrono::microseconds ((round * 37) % 200);
      answering = std::thread ([&handler, number, due] {
        // The answering thread uses its own map so the two threads never share one.
        std::map<int32_t, int32_t> answered;
        while (std::chrono::steady_clock::now () < due)
          std::this_thread::yield ();
        run_step (handler, answer (number, 0, 1), answered);
      });
      int32_t index = -1;
      rmt_event_p taken;
      // A wait that times out counts as a missed wake-up; the loop stops at the first one.
      if (!handler.wait (&number, 1, index, 10000, taken).ok ())
        ++missed;
      answering.join ();
    }
  EXPECT_EQ (missed, 0);
}

TEST (rmt_answer_handler, logs_an_answer_from_the_wrong_actor)
{
  connection_test::capturing_reporter reporter;
  rmt_connection_log_t log (&reporter);
  // The handler writes dropped answers to this log, and the reporter captures the lines.
  rmt_answer_handler_t handler (&log);
  std::map<int32_t, int32_t> outputs;
  run_step (handler, send (5, 7), outputs);
  // Request 5 went to actor 7, so this answer from 8 is dropped and logged.
  run_step (handler, answer (5, 8, 1), outputs);
  const std::vector<std::string> expected = {
    "dropping RMT_EVENT_API_VERSION from actor 8 for request 5: the request went to actor 7\n"};
  EXPECT_EQ (reporter.taken (), expected);
  // Being dropped does not release the request; it still waits for actor 7's answer.
  EXPECT_TRUE (handler.is_number_in_use (5));
}
