#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "protocol/connection/rmt_job_tracker.h"
#include "foundation/clock_services.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/probe_event.h"

TEST (rmt_job_tracker, job_states_follow_the_notifications)
{
  rmt_job_tracker_t jobs;
  EXPECT_FALSE (jobs.is_job_known (7));
  jobs.on_notification (7, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_TRUE (jobs.is_job_known (7));
  EXPECT_FALSE (jobs.is_job_ended (7));
  EXPECT_TRUE (jobs.wait_job_started (7, jobs.mark ()).ok ());

  jobs.on_notification (7, RMT_NOTIFICATION_TASK_ENDED);
  EXPECT_TRUE (jobs.is_job_ended (7));
  EXPECT_TRUE (jobs.wait_job_ended (7, jobs.mark ()).ok ());
  EXPECT_TRUE (jobs.wait_job_started (7, jobs.mark ()).ok ());

  // A job that starts again after it ended is started again.
  jobs.on_notification (7, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_FALSE (jobs.is_job_ended (7));
  EXPECT_TRUE (jobs.is_job_known (7));

  // A new connection forgets ended jobs, not started ones.
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_ENDED);
  EXPECT_TRUE (jobs.is_job_ended (0));
  jobs.reset ();
  EXPECT_FALSE (jobs.is_job_known (0));
  EXPECT_TRUE (jobs.is_job_known (7));
}

// A notification wakes every wait that began before it, whatever the other
// waiters do: none uses it up.
TEST (rmt_job_tracker, a_notification_after_its_mark_ends_every_wait_for_it)
{
  rmt_job_tracker_t jobs;
  constexpr rmt_notification_type_t calculated = RMT_NOTIFICATION_TASK_CALCULATED_SUCCESS;
  // Of a job that is not running: nothing.
  const rmt_job_tracker_t::mark_t before_start = jobs.mark ();
  jobs.on_notification (5, calculated);
  (void) jobs.take_job_list ({5});
  jobs.on_notification (5, calculated);
  EXPECT_TRUE (jobs.wait_for_notification (calculated, 5, before_start).ok ());
  EXPECT_TRUE (jobs.wait_for_notification (calculated, 5, before_start).ok ());

  // Three waiters from one mark, two on one type: all of them wake.
  const rmt_job_tracker_t::mark_t seen = jobs.mark ();
  auto wait_for = [&jobs, seen] (rmt_notification_type_t type) {
    return std::async (std::launch::async, [&jobs, seen, type] { return jobs.wait_for_notification (type, 5, seen).code; });
  };
  auto first = wait_for (calculated);
  auto second = wait_for (calculated);
  auto other_type = wait_for (RMT_NOTIFICATION_TASK_STATUS_CHANGED);
  EXPECT_EQ (first.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  jobs.on_notification (5, calculated);
  EXPECT_EQ (first.get (), RMT_ERROR_OK);
  EXPECT_EQ (second.get (), RMT_ERROR_OK);
  EXPECT_EQ (other_type.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  jobs.on_notification (5, RMT_NOTIFICATION_TASK_STATUS_CHANGED);
  EXPECT_EQ (other_type.get (), RMT_ERROR_OK);

  // A later mark waits for a later notification (here the connection loss
  // ends it).
  auto later = std::async (std::launch::async, [&jobs, mark = jobs.mark ()] {
    return jobs.wait_for_notification (calculated, 5, mark).code;
  });
  EXPECT_EQ (later.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  jobs.on_connection_lost ();
  EXPECT_EQ (later.get (), RMT_ERROR_CONNECTION_LOST);

  // An ended job gives 33 even with the notification raised.
  rmt_job_tracker_t ended;
  (void) ended.take_job_list ({6});
  const rmt_job_tracker_t::mark_t mark = ended.mark ();
  ended.on_notification (6, calculated);
  ended.on_notification (6, RMT_NOTIFICATION_TASK_ENDED);
  EXPECT_EQ (ended.wait_for_notification (calculated, 6, mark).code, RMT_ERROR_TASK_ENDED);
}

// Two waiters for one job's end both see it, even when the job starts again
// before they wake.
TEST (rmt_job_tracker, an_end_ends_every_wait_for_it)
{
  rmt_job_tracker_t jobs;
  (void) jobs.take_job_list ({4});
  const rmt_job_tracker_t::mark_t since = jobs.mark ();
  auto first = std::async (std::launch::async, [&jobs, since] { return jobs.wait_job_ended (4, since).code; });
  auto second = std::async (std::launch::async, [&jobs, since] { return jobs.wait_job_ended (4, since).code; });
  EXPECT_EQ (first.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  jobs.on_notification (4, RMT_NOTIFICATION_TASK_ENDED);
  jobs.on_notification (4, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_EQ (first.get (), RMT_ERROR_OK);
  EXPECT_EQ (second.get (), RMT_ERROR_OK);
  EXPECT_FALSE (jobs.is_job_ended (4));
}

// Another dispatcher's job ids name other jobs: once a connect to another
// dispatcher holds, every life before is over (left), started jobs and kept
// requests too, and a wait that began before has ended; what the new
// dispatcher reported while the client connected holds for its own jobs.
TEST (rmt_job_tracker, a_connect_to_another_dispatcher_ends_every_life_and_the_waits)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  rmt_job_tracker_t jobs;
  std::vector<int32_t> sent;
  jobs.set_deferred_sender ([&sent] (rmt_event_p event) { sent.push_back (event->request_number); });
  ASSERT_TRUE (jobs.take_job_list ({0}).ok ());
  jobs.mark_job_launched (1);
  rmt_event_p kept = make_probe (2, 7, 1);
  ASSERT_EQ (jobs.defer_until_started (1, kept), rmt_job_tracker_t::deferral_t::kept);
  const rmt_job_tracker_t::life_p old_job = jobs.hold_life (0);
  const rmt_job_tracker_t::life_p old_launch = jobs.hold_life (1);
  const rmt_job_tracker_t::mark_t before = jobs.mark ();
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_STATUS_CHANGED);
  auto ending = std::async (std::launch::async, [&jobs, before] { return jobs.wait_job_ended (0, before).code; });
  EXPECT_EQ (ending.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);

  // The client leaves, and connects to another dispatcher, which tells of
  // its own job 0 while the connect goes on.
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  EXPECT_EQ (ending.get (), RMT_ERROR_CONNECTION_LOST);
  jobs.begin_trial ();
  jobs.reset ();
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_EQ (jobs.look (old_job).state, life_state_t::set_aside);
  EXPECT_TRUE (jobs.is_job_launched (1));
  jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::other_dispatcher);
  for (const rmt_job_tracker_t::life_p &life : {old_job, old_launch})
    {
      EXPECT_EQ (jobs.look (life).state, life_state_t::over);
      EXPECT_EQ (jobs.look (life).end, rmt_job_tracker_t::life_end_t::left);
    }
  EXPECT_TRUE (jobs.is_job_known (0));
  EXPECT_EQ (jobs.look (jobs.hold_life (0)).state, life_state_t::running);
  EXPECT_FALSE (jobs.is_job_launched (1));
  EXPECT_TRUE (jobs.take_back_deferred (1).empty ());
  EXPECT_GT (jobs.mark (), before);
  jobs.on_notification (1, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_TRUE (sent.empty ());
  auto changed = std::async (std::launch::async, [&jobs, mark = jobs.mark ()] {
    return jobs.wait_for_notification (RMT_NOTIFICATION_TASK_STATUS_CHANGED, 0, mark).code;
  });
  EXPECT_EQ (changed.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_STATUS_CHANGED);
  EXPECT_EQ (changed.get (), RMT_ERROR_OK);
}

// A connect that fails changes nothing the tracker knows: what the other
// dispatcher reported meanwhile (an end under the id of a job set aside, a
// start, its job list, the loss of the connection to it) reaches no life,
// and the jobs wait for the job list of the dispatcher they ran on, as a
// plain close left them.
TEST (rmt_job_tracker, a_failed_connect_changes_nothing)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  rmt_job_tracker_t jobs;
  ASSERT_TRUE (jobs.take_job_list ({0, 1}).ok ());
  jobs.on_notification (1, RMT_NOTIFICATION_TASK_ENDED);
  jobs.mark_job_launched (2);
  const rmt_job_tracker_t::life_p running = jobs.hold_life (0);
  const rmt_job_tracker_t::life_p ended = jobs.hold_life (1);
  const rmt_job_tracker_t::life_p launched = jobs.hold_life (2);
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  for (const bool lost : {false, true})
    {
      SCOPED_TRACE (lost ? "the other dispatcher drops the client" : "the client gives up");
      jobs.begin_trial ();
      jobs.reset ();
      jobs.on_notification (-2, RMT_NOTIFICATION_TASK_ENDED);
      jobs.on_notification (1, RMT_NOTIFICATION_TASK_STARTED);
      jobs.on_notification (2, RMT_NOTIFICATION_TASK_ENDED);
      EXPECT_TRUE (jobs.take_job_list ({5}).ok ());
      if (!lost)
        jobs.close_on_purpose ();
      jobs.on_connection_lost ();
      jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::failed);
      EXPECT_EQ (jobs.look (running).state, life_state_t::set_aside);
      EXPECT_EQ (jobs.look (ended).state, life_state_t::ended);
      EXPECT_EQ (jobs.look (launched).state, life_state_t::awaited);
      EXPECT_TRUE (jobs.look (launched).launched);
      EXPECT_FALSE (jobs.is_job_known (5));
      // Down until the next connect.
      EXPECT_EQ (jobs.wait_job_started (0, jobs.mark ()).code, RMT_ERROR_CONNECTION_LOST);
    }
  // Back to the dispatcher of the jobs: its list decides, the ended job is
  // forgotten, and the launch still waits for its job.
  jobs.begin_trial ();
  jobs.reset ();
  EXPECT_TRUE (jobs.take_job_list ({0}).ok ());
  jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::same_dispatcher);
  EXPECT_EQ (jobs.look (running).state, life_state_t::running);
  EXPECT_EQ (jobs.look (ended).state, life_state_t::over);
  EXPECT_EQ (jobs.look (ended).end, rmt_job_tracker_t::life_end_t::forgotten);
  EXPECT_TRUE (jobs.is_job_launched (2));
  jobs.on_notification (2, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_EQ (jobs.look (launched).state, life_state_t::running);
}

// What the dispatcher reports while a connect to it goes on applies, in
// order, once the connect holds: a job set aside that ended meanwhile
// ends; one that started again after its end is another job.
TEST (rmt_job_tracker, what_a_connect_learnt_applies_in_order_once_it_holds)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  rmt_job_tracker_t jobs;
  ASSERT_TRUE (jobs.take_job_list ({0, 1, 2}).ok ());
  const rmt_job_tracker_t::life_p first = jobs.hold_life (0);
  const rmt_job_tracker_t::life_p second = jobs.hold_life (1);
  const rmt_job_tracker_t::life_p third = jobs.hold_life (2);
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.begin_trial ();
  jobs.reset ();
  jobs.on_notification (1, RMT_NOTIFICATION_TASK_ENDED);
  jobs.on_notification (2, RMT_NOTIFICATION_TASK_ENDED);
  jobs.on_notification (2, RMT_NOTIFICATION_TASK_STARTED);
  // Older than the end of job 1.
  EXPECT_TRUE (jobs.take_job_list ({0, 1}).ok ());
  EXPECT_EQ (jobs.look (second).state, life_state_t::set_aside);
  jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::same_dispatcher);
  EXPECT_EQ (jobs.look (first).state, life_state_t::running);
  EXPECT_EQ (jobs.look (second).state, life_state_t::ended);
  EXPECT_EQ (jobs.look (third).state, life_state_t::over);
  EXPECT_EQ (jobs.look (third).end, rmt_job_tracker_t::life_end_t::superseded);
  EXPECT_EQ (jobs.look (jobs.hold_life (2)).state, life_state_t::running);
}

TEST (rmt_job_tracker, connection_loss_ends_jobs_and_every_job_wait)
{
  rmt_job_tracker_t jobs;
  (void) jobs.take_job_list ({3});
  const rmt_job_tracker_t::mark_t since = jobs.mark ();
  auto started = std::async (std::launch::async, [&jobs, since] { return jobs.wait_job_started (9, since).code; });
  auto ended = std::async (std::launch::async, [&jobs, since] { return jobs.wait_job_ended (9, since).code; });
  auto notified = std::async (std::launch::async, [&jobs, since] {
    return jobs.wait_for_notification (RMT_NOTIFICATION_MODEL_OPEN_ERROR, 3, since).code;
  });
  EXPECT_EQ (started.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  jobs.on_connection_lost ();
  EXPECT_EQ (started.get (), RMT_ERROR_CONNECTION_LOST);
  EXPECT_EQ (ended.get (), RMT_ERROR_CONNECTION_LOST);
  EXPECT_EQ (notified.get (), RMT_ERROR_CONNECTION_LOST);
  EXPECT_TRUE (jobs.is_job_ended (3));
  // Until the next connect.
  EXPECT_EQ (jobs.wait_job_ended (3, jobs.mark ()).code, RMT_ERROR_CONNECTION_LOST);
  jobs.reset ();
  (void) jobs.take_job_list ({3});
  EXPECT_TRUE (jobs.wait_job_started (3, jobs.mark ()).ok ());
}

// A request for a job this side launched, asked before the job registers,
// is kept and handed to the deferred sender when the job starts; it goes
// with the job's end, the connection's loss or a taking back, and requests
// for jobs that are known, or not launched, are sent at once.
TEST (rmt_job_tracker, requests_for_a_launched_job_wait_for_its_start)
{
  rmt_job_tracker_t jobs;
  std::vector<int32_t> sent;
  jobs.set_deferred_sender ([&sent] (rmt_event_p event) { sent.push_back (event->request_number); });
  auto defer = [&jobs] (int32_t job, int32_t number) {
    rmt_event_p event = make_probe (2, number, job);
    const rmt_job_tracker_t::deferral_t deferral = jobs.defer_until_started (job, event);
    // A request that is not kept stays with the caller.
    EXPECT_EQ (event == nullptr, deferral == rmt_job_tracker_t::deferral_t::kept);
    return deferral;
  };
  using deferral_t = rmt_job_tracker_t::deferral_t;

  // Not launched: nothing to wait for.
  EXPECT_EQ (defer (3, 1), deferral_t::send_now);
  // Launched, then started: kept until the start.
  jobs.mark_job_launched (3);
  EXPECT_TRUE (jobs.is_job_launched (3));
  EXPECT_EQ (defer (3, 2), deferral_t::kept);
  EXPECT_EQ (defer (3, 3), deferral_t::kept);
  EXPECT_TRUE (sent.empty ());
  jobs.on_notification (3, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_EQ (sent, (std::vector<int32_t> {2, 3}));
  EXPECT_EQ (defer (3, 4), deferral_t::send_now);

  // Launched and ended without starting: what was kept goes.
  jobs.mark_job_launched (4);
  EXPECT_EQ (defer (4, 5), deferral_t::kept);
  jobs.on_notification (4, RMT_NOTIFICATION_TASK_ENDED);
  EXPECT_EQ (defer (4, 6), deferral_t::send_now);
  jobs.on_notification (4, RMT_NOTIFICATION_TASK_STARTED);
  // Taken back: there was one; then none.
  jobs.mark_job_launched (5);
  EXPECT_EQ (defer (5, 7), deferral_t::kept);
  EXPECT_EQ (jobs.take_back_deferred (5), (std::vector<int32_t> {7}));
  EXPECT_TRUE (jobs.take_back_deferred (5).empty ());
  jobs.on_notification (5, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_EQ (sent, (std::vector<int32_t> {2, 3}));

  // The connection's loss drops what is kept; a new connection forgets the
  // launches.
  jobs.mark_job_launched (6);
  EXPECT_EQ (defer (6, 8), deferral_t::kept);
  jobs.on_connection_lost ();
  EXPECT_EQ (defer (6, 9), deferral_t::send_now);
  jobs.reset ();
  EXPECT_FALSE (jobs.is_job_launched (6));
  jobs.on_notification (6, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_EQ (sent, (std::vector<int32_t> {2, 3}));
}

// A close on purpose sets the running jobs aside: the next job list of the
// same dispatcher tells which run on (the same jobs, the same lives) and
// which ended meanwhile; a launch stays awaited.
TEST (rmt_job_tracker, a_close_on_purpose_keeps_the_jobs_that_the_next_list_names)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  rmt_job_tracker_t jobs;
  ASSERT_TRUE (jobs.take_job_list ({1, 2}).ok ());
  jobs.mark_job_launched (3);
  const rmt_job_tracker_t::life_p first = jobs.hold_life (1);
  const rmt_job_tracker_t::life_p second = jobs.hold_life (2);
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  EXPECT_FALSE (jobs.is_job_known (1));
  EXPECT_FALSE (jobs.is_job_ended (1));
  EXPECT_EQ (jobs.look (first).state, life_state_t::set_aside);
  // An object made meanwhile belongs to the same life.
  EXPECT_EQ (jobs.hold_life (1).get (), first.get ());
  jobs.reset ();
  EXPECT_FALSE (jobs.is_job_known (1));
  ASSERT_TRUE (jobs.take_job_list ({1}).ok ());
  EXPECT_TRUE (jobs.is_job_known (1));
  EXPECT_FALSE (jobs.is_job_ended (1));
  EXPECT_TRUE (jobs.is_job_ended (2));
  EXPECT_TRUE (jobs.is_job_launched (3));
  EXPECT_EQ (jobs.look (first).state, life_state_t::running);
  EXPECT_EQ (jobs.look (second).state, life_state_t::ended);
  // Seen ended, then forgotten by the next connect: whatever has its id
  // later is another job.
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.reset ();
  ASSERT_TRUE (jobs.take_job_list ({1, 2}).ok ());
  EXPECT_EQ (jobs.look (first).state, life_state_t::running);
  EXPECT_EQ (jobs.look (second).state, life_state_t::over);
  EXPECT_EQ (jobs.look (second).end, rmt_job_tracker_t::life_end_t::forgotten);
  EXPECT_EQ (jobs.look (jobs.hold_life (2)).state, life_state_t::running);
}

// A loss ends every life, of jobs known or not, launches too; a start under
// the id of a job seen ended begins another life; a job list older than a
// job's end leaves the job ended.
TEST (rmt_job_tracker, lives_end_with_a_loss_and_with_a_start_after_an_end)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  using life_end_t = rmt_job_tracker_t::life_end_t;
  rmt_job_tracker_t jobs;
  ASSERT_TRUE (jobs.take_job_list ({0}).ok ());
  const rmt_job_tracker_t::life_p known = jobs.hold_life (0);
  const rmt_job_tracker_t::life_p unknown = jobs.hold_life (5);
  jobs.mark_job_launched (6);
  jobs.on_connection_lost ();
  for (const rmt_job_tracker_t::life_p &life : {known, unknown})
    {
      EXPECT_EQ (jobs.look (life).state, life_state_t::over);
      EXPECT_EQ (jobs.look (life).end, life_end_t::lost);
    }
  EXPECT_TRUE (jobs.is_job_ended (0));
  jobs.reset ();
  EXPECT_FALSE (jobs.is_job_launched (6));
  ASSERT_TRUE (jobs.take_job_list ({0}).ok ());
  EXPECT_TRUE (jobs.is_job_known (0));
  const rmt_job_tracker_t::life_p after_loss = jobs.hold_life (0);
  EXPECT_EQ (jobs.look (after_loss).state, life_state_t::running);

  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_ENDED);
  const rmt_job_tracker_t::life_p while_ended = jobs.hold_life (0);
  EXPECT_EQ (while_ended.get (), after_loss.get ());
  EXPECT_EQ (jobs.look (while_ended).state, life_state_t::ended);
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_EQ (jobs.look (after_loss).state, life_state_t::over);
  EXPECT_EQ (jobs.look (after_loss).end, life_end_t::superseded);
  EXPECT_EQ (jobs.look (jobs.hold_life (0)).state, life_state_t::running);

  // The end of job 3 arrives before the connect's job list is applied.
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.reset ();
  jobs.on_notification (3, RMT_NOTIFICATION_TASK_ENDED);
  ASSERT_TRUE (jobs.take_job_list ({3}).ok ());
  EXPECT_TRUE (jobs.is_job_ended (3));
}

// A stop taken through one hold of a life holds for every hold of it, and
// for no later life of the id.
TEST (rmt_job_tracker, a_stop_belongs_to_its_life)
{
  rmt_job_tracker_t jobs;
  ASSERT_TRUE (jobs.take_job_list ({4}).ok ());
  const rmt_job_tracker_t::life_p one = jobs.hold_life (4);
  const rmt_job_tracker_t::life_p other = jobs.hold_life (4);
  jobs.take_stop (one);
  EXPECT_TRUE (jobs.look (other).stop_taken);
  jobs.on_notification (4, RMT_NOTIFICATION_TASK_ENDED);
  jobs.on_notification (4, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_FALSE (jobs.look (jobs.hold_life (4)).stop_taken);
}

// A launch that a close kept, and that the dispatcher's queue no longer
// holds, ended while the connection was closed.
TEST (rmt_job_tracker, a_kept_launch_the_queue_does_not_hold_has_ended)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  rmt_job_tracker_t jobs;
  jobs.mark_job_launched (1);
  jobs.mark_job_launched (2);
  const rmt_job_tracker_t::life_p gone = jobs.hold_life (1);
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.reset ();
  EXPECT_EQ (jobs.awaited_launches (), (std::vector<int32_t> {1, 2}));
  const rmt_job_tracker_t::mark_t since = jobs.mark ();
  jobs.end_launches_not_in ({2, 7});
  EXPECT_EQ (jobs.look (gone).state, life_state_t::ended);
  EXPECT_TRUE (jobs.wait_life_started (gone, since).ok ());
  EXPECT_TRUE (jobs.wait_life_ended (gone, since).ok ());
  EXPECT_EQ (jobs.awaited_launches (), (std::vector<int32_t> {2}));
}

// What end_job_not_held did, with the numbers of the requests it ended.
struct not_held_outcome_t
{
  rmt_job_tracker_t::not_held_t outcome;
  std::vector<int32_t> numbers;

  bool operator== (const not_held_outcome_t &other) const
  {
    return outcome == other.outcome && numbers == other.numbers;
  }
};

not_held_outcome_t end_not_held (rmt_job_tracker_t &jobs, int32_t job, rmt_job_tracker_t::mark_t since)
{
  not_held_outcome_t done;
  done.outcome = jobs.end_job_not_held (job, since, done.numbers);
  return done;
}

// A wait that may have missed both a job's start and its end learns from
// the dispatcher's queue that the job is gone: an awaited life that the
// dispatcher is known to have held (a launch of this side, or its queue
// named it) ends, whoever launched the job, as its end notice would have
// ended it, and the requests kept for it are handed back. An id the
// dispatcher is not known to have ever held stays awaited (never_held): it
// may never have been issued. Nothing else changes: a life that runs (its
// start came), an answer to a question asked before the connection was
// closed, an answer while a connect's trial lasts; nor is a queue's naming
// kept then.
TEST (rmt_job_tracker, a_job_the_dispatcher_holds_no_longer_ends_only_an_awaited_life_it_held)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  using not_held_t = rmt_job_tracker_t::not_held_t;
  const not_held_outcome_t unchanged {not_held_t::unchanged, {}};
  rmt_job_tracker_t jobs;
  jobs.mark_job_launched (1);
  const rmt_job_tracker_t::life_p launched = jobs.hold_life (1);
  const rmt_job_tracker_t::life_p other = jobs.hold_life (2);
  const rmt_job_tracker_t::life_p never = jobs.hold_life (4);
  ASSERT_TRUE (jobs.take_job_list ({3}).ok ());
  const rmt_job_tracker_t::life_p running = jobs.hold_life (3);
  rmt_event_p stop = make_probe (2, 41, 1);
  ASSERT_EQ (jobs.defer_until_started (1, stop), rmt_job_tracker_t::deferral_t::kept);

  const rmt_job_tracker_t::mark_t before_close = jobs.mark ();
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.begin_trial ();
  jobs.reset ();
  for (int32_t job : {1, 2})
    {
      jobs.note_held (job, jobs.mark ());
      EXPECT_EQ (end_not_held (jobs, job, before_close), unchanged);
      EXPECT_EQ (end_not_held (jobs, job, jobs.mark ()), unchanged);
    }
  ASSERT_TRUE (jobs.take_job_list ({3}).ok ());
  jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::same_dispatcher);
  EXPECT_EQ (jobs.look (launched).state, life_state_t::awaited);
  EXPECT_EQ (jobs.look (other).state, life_state_t::awaited);
  // Named by the queue before the close: not kept.
  jobs.note_held (2, before_close);
  EXPECT_EQ (end_not_held (jobs, 2, before_close), unchanged);
  EXPECT_EQ (end_not_held (jobs, 2, jobs.mark ()).outcome, not_held_t::never_held);
  EXPECT_EQ (jobs.look (other).state, life_state_t::awaited);
  jobs.note_held (2, jobs.mark ());

  // The close took the kept stop back; a new one is kept.
  stop = make_probe (2, 42, 1);
  ASSERT_EQ (jobs.defer_until_started (1, stop), rmt_job_tracker_t::deferral_t::kept);
  const rmt_job_tracker_t::mark_t asked = jobs.mark ();
  EXPECT_EQ (end_not_held (jobs, 1, asked), (not_held_outcome_t {not_held_t::ended, {42}}));
  EXPECT_EQ (end_not_held (jobs, 2, asked), (not_held_outcome_t {not_held_t::ended, {}}));
  EXPECT_EQ (end_not_held (jobs, 3, asked), unchanged);
  EXPECT_EQ (end_not_held (jobs, 4, asked), (not_held_outcome_t {not_held_t::never_held, {}}));
  for (const rmt_job_tracker_t::life_p &ended : {launched, other})
    {
      EXPECT_EQ (jobs.look (ended).state, life_state_t::ended);
      EXPECT_TRUE (jobs.wait_life_started (ended, asked).ok ());
    }
  EXPECT_EQ (jobs.look (never).state, life_state_t::awaited);
  EXPECT_FALSE (jobs.look (launched).launched);
  EXPECT_EQ (jobs.look (running).state, life_state_t::running);
  EXPECT_TRUE (jobs.awaited_launches ().empty ());
}

// A life wait with a time-out gives 100 once it has passed without the
// change, and the change itself at once; an end told twice (an answer 33
// and the notice) is one end, which neither moves its mark nor wakes a
// wait begun after it. The end of one launch among others leaves the
// others awaited.
TEST (rmt_job_tracker, life_waits_give_up_after_their_time_and_an_end_told_twice_is_one)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  rmt_job_tracker_t jobs;
  (void) jobs.take_job_list ({4});
  const rmt_job_tracker_t::life_p life = jobs.hold_life (4);
  const rmt_job_tracker_t::mark_t since = jobs.mark ();
  const auto start = std::chrono::steady_clock::now ();
  EXPECT_EQ (jobs.wait_life_ended (life, since, 50).code, RMT_ERROR_WAIT_TIMEOUT);
  EXPECT_EQ (jobs.wait_life_notification (RMT_NOTIFICATION_TASK_STATUS_CHANGED, life, since, 50).code,
             RMT_ERROR_WAIT_TIMEOUT);
  EXPECT_GE (std::chrono::steady_clock::now () - start, std::chrono::milliseconds (100));
  EXPECT_TRUE (jobs.wait_life_started (life, since, 0).ok ());

  jobs.on_notification (4, RMT_NOTIFICATION_TASK_ENDED);
  const rmt_job_tracker_t::mark_t after_end = jobs.mark ();
  jobs.on_notification (4, RMT_NOTIFICATION_TASK_ENDED);
  EXPECT_EQ (jobs.mark (), after_end);
  EXPECT_EQ (jobs.look (life).state, life_state_t::ended);
  EXPECT_EQ (jobs.wait_job_ended (4, after_end).code, RMT_ERROR_OK);
  EXPECT_EQ (jobs.wait_life_notification (RMT_NOTIFICATION_TASK_STATUS_CHANGED, life, after_end, 0).code,
             RMT_ERROR_TASK_ENDED);

  jobs.mark_job_launched (5);
  jobs.mark_job_launched (6);
  jobs.end_launches_not_in ({}, 5);
  EXPECT_TRUE (jobs.is_job_ended (5));
  EXPECT_EQ (jobs.awaited_launches (), (std::vector<int32_t> {6}));
}

// An answer 33 to a request sent to a job ends the job only while it runs:
// a life awaited under the id (an object made for the next job, or a
// launch) is not the one the request went to, and an unknown id stays
// unknown; an ended job stays ended with its mark.
TEST (rmt_job_tracker, an_answer_that_the_job_has_gone_ends_only_a_running_job)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  rmt_job_tracker_t jobs;
  (void) jobs.take_job_list ({4});
  const rmt_job_tracker_t::life_p running = jobs.hold_life (4);
  const rmt_job_tracker_t::life_p awaited = jobs.hold_life (5);
  jobs.mark_job_launched (6);
  const rmt_job_tracker_t::life_p launched = jobs.hold_life (6);

  for (int32_t job : {5, 6, 7})
    jobs.on_end_answered (job);
  EXPECT_EQ (jobs.look (awaited).state, life_state_t::awaited);
  EXPECT_EQ (jobs.look (launched).state, life_state_t::awaited);
  EXPECT_FALSE (jobs.is_job_known (7));

  jobs.on_end_answered (4);
  EXPECT_EQ (jobs.look (running).state, life_state_t::ended);
  const rmt_job_tracker_t::mark_t after_end = jobs.mark ();
  jobs.on_end_answered (4);
  EXPECT_EQ (jobs.mark (), after_end);
}

// A wait that may have missed a job's start learns from the dispatcher's
// running jobs that it runs: an awaited job (a launch too) starts, and
// nothing else changes. Not the jobs set aside over a connect (only the
// connect's own list decides them, once the trial holds), not a job seen
// ended since the answer was made, and nothing for a question asked before
// the connection was closed.
TEST (rmt_job_tracker, a_job_listed_running_after_a_missed_start_starts_alone)
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  rmt_job_tracker_t jobs;
  ASSERT_TRUE (jobs.take_job_list ({0, 1}).ok ());
  jobs.mark_job_launched (2);
  const rmt_job_tracker_t::life_p first = jobs.hold_life (0);
  const rmt_job_tracker_t::life_p second = jobs.hold_life (1);
  const rmt_job_tracker_t::life_p launched = jobs.hold_life (2);
  const rmt_job_tracker_t::life_p other = jobs.hold_life (3);
  const rmt_job_tracker_t::mark_t before_close = jobs.mark ();
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.begin_trial ();
  jobs.reset ();
  // An answer asked for before the close, and one while the trial lasts.
  EXPECT_TRUE (jobs.take_running_job (3, before_close).ok ());
  EXPECT_TRUE (jobs.take_running_job (3, jobs.mark ()).ok ());
  EXPECT_TRUE (jobs.take_job_list ({0, 1}).ok ());
  jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::same_dispatcher);
  EXPECT_EQ (jobs.look (first).state, life_state_t::running);
  EXPECT_EQ (jobs.look (second).state, life_state_t::running);
  EXPECT_EQ (jobs.look (other).state, life_state_t::awaited);
  EXPECT_TRUE (jobs.take_running_job (3, before_close).ok ());
  EXPECT_EQ (jobs.look (other).state, life_state_t::awaited);

  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.begin_trial ();
  jobs.reset ();
  jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::same_dispatcher);
  // A close whose connect lists nothing yet: both stay set aside.
  ASSERT_EQ (jobs.look (first).state, life_state_t::set_aside);
  const rmt_job_tracker_t::mark_t asked = jobs.mark ();
  jobs.on_notification (3, RMT_NOTIFICATION_TASK_ENDED);
  for (int32_t job : {2, 3})
    EXPECT_TRUE (jobs.take_running_job (job, asked).ok ());
  EXPECT_EQ (jobs.look (first).state, life_state_t::set_aside);
  EXPECT_EQ (jobs.look (second).state, life_state_t::set_aside);
  EXPECT_EQ (jobs.look (launched).state, life_state_t::running);
  EXPECT_FALSE (jobs.look (launched).launched);
  EXPECT_EQ (jobs.look (other).state, life_state_t::ended);
}

// A wait that began before the connection was lost or closed, or every job
// forgotten, ends with 5 however late it looks: also once a connect has
// come and the job runs there.
TEST (rmt_job_tracker, a_wait_begun_before_an_end_of_the_connection_ends_with_5_after_a_connect)
{
  const struct
  {
    const char *name;
    void (*end) (rmt_job_tracker_t &);
  } cases[] = {
    {"loss", [] (rmt_job_tracker_t &jobs) { jobs.on_connection_lost (); }},
    {"close",
     [] (rmt_job_tracker_t &jobs) {
       jobs.close_on_purpose ();
       jobs.on_connection_lost ();
     }},
    {"connect elsewhere",
     [] (rmt_job_tracker_t &jobs) {
       jobs.close_on_purpose ();
       jobs.on_connection_lost ();
       jobs.begin_trial ();
       jobs.reset ();
       jobs.settle_trial (rmt_job_tracker_t::trial_outcome_t::other_dispatcher);
     }},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.name);
      rmt_job_tracker_t jobs;
      (void) jobs.take_job_list ({1});
      const rmt_job_tracker_t::mark_t since = jobs.mark ();
      c.end (jobs);
      jobs.reset ();
      (void) jobs.take_job_list ({1});
      EXPECT_EQ (jobs.wait_job_ended (1, since).code, RMT_ERROR_CONNECTION_LOST);
      EXPECT_EQ (jobs.wait_job_started (1, since).code, RMT_ERROR_CONNECTION_LOST);
      EXPECT_EQ (jobs.wait_for_notification (RMT_NOTIFICATION_TASK_STATUS_CHANGED, 1, since).code,
                 RMT_ERROR_CONNECTION_LOST);
      EXPECT_TRUE (jobs.was_closed_since (since));
      // A wait begun after the connect waits on.
      EXPECT_TRUE (jobs.wait_job_started (1, jobs.mark ()).ok ());
      EXPECT_FALSE (jobs.was_closed_since (jobs.mark ()));
    }
}

// What a dispatcher can make a connection keep is bounded: more jobs
// running at once than a client keeps is a fault (one report to the fault
// handler, a list refused whole), ends past the bound forget the oldest
// ended jobs that no object holds, and a connect that is told too much
// faults too.
TEST (rmt_job_tracker, what_a_dispatcher_makes_it_keep_is_bounded)
{
  constexpr int32_t bound = static_cast<int32_t> (rmt_job_tracker_t::max_running_jobs);
  const std::string too_many = "the dispatcher told of 65537 jobs running at once; a client keeps at most 65536: a "
                               "faulty dispatcher";
  std::vector<std::string> faults;
  auto record_faults = [&faults] (rmt_job_tracker_t &jobs) {
    jobs.set_fault_handler ([&faults] (const rmt_error_t &why) {
      EXPECT_EQ (why.code, RMT_ERROR_WRONG_ANSWER);
      faults.push_back (why.description ());
    });
  };
  {
    rmt_job_tracker_t started;
    record_faults (started);
    for (int32_t job = 1; job <= bound; ++job)
      started.on_notification (job, RMT_NOTIFICATION_TASK_STARTED);
    started.on_notification (1, RMT_NOTIFICATION_TASK_STARTED);
    EXPECT_TRUE (faults.empty ());
    started.on_notification (bound + 1, RMT_NOTIFICATION_TASK_STARTED);
    EXPECT_EQ (faults, (std::vector<std::string> {too_many}));
  }
  {
    faults.clear ();
    rmt_job_tracker_t ended;
    record_faults (ended);
    const rmt_job_tracker_t::life_p held = ended.hold_life (1);
    for (int32_t job = 1; job <= bound + 1000; ++job)
      ended.on_notification (job, RMT_NOTIFICATION_TASK_ENDED);
    EXPECT_TRUE (faults.empty ());
    EXPECT_EQ (ended.look (held).state, rmt_job_tracker_t::life_state_t::ended);
    EXPECT_FALSE (ended.is_job_ended (2));
    EXPECT_FALSE (ended.is_job_ended (1001));
    EXPECT_TRUE (ended.is_job_ended (1002));
    EXPECT_TRUE (ended.is_job_ended (bound + 1000));
  }
  {
    rmt_job_tracker_t listed;
    std::vector<int32_t> jobs (bound + 1);
    std::iota (jobs.begin (), jobs.end (), 0);
    rmt_error_t refused = listed.take_job_list (jobs);
    EXPECT_EQ (refused.code, RMT_ERROR_WRONG_ANSWER);
    EXPECT_STREQ (refused.description (),
                  "the dispatcher listed 65537 running jobs; a client keeps at most 65536: a faulty dispatcher");
    EXPECT_FALSE (listed.is_job_known (0));
    // Within the bound, but one more start would go past it.
    listed.on_notification (bound + 5, RMT_NOTIFICATION_TASK_STARTED);
    jobs.pop_back ();
    EXPECT_EQ (listed.take_job_list (jobs).code, RMT_ERROR_WRONG_ANSWER);
    EXPECT_FALSE (listed.is_job_known (0));
  }
  for (const bool listing : {false, true})
    {
      SCOPED_TRACE (listing ? "a connect told of too many by its job list" : "a connect told of too many starts");
      faults.clear ();
      rmt_job_tracker_t trial;
      record_faults (trial);
      ASSERT_TRUE (trial.take_job_list ({1}).ok ());
      trial.close_on_purpose ();
      trial.on_connection_lost ();
      trial.begin_trial ();
      trial.reset ();
      std::vector<int32_t> jobs (bound);
      std::iota (jobs.begin (), jobs.end (), 10);
      if (listing)
        {
          trial.on_notification (5, RMT_NOTIFICATION_TASK_STARTED);
          EXPECT_EQ (trial.take_job_list (jobs).code, RMT_ERROR_WRONG_ANSWER);
        }
      else
        for (int32_t job = 0; job <= bound; ++job)
          trial.on_notification (job + 10, RMT_NOTIFICATION_TASK_STARTED);
      EXPECT_EQ (faults.size (), listing ? 0u : 1u);
      trial.close_on_purpose ();
      trial.on_connection_lost ();
      trial.settle_trial (rmt_job_tracker_t::trial_outcome_t::failed);
      EXPECT_FALSE (trial.is_job_known (10));
    }
  // Starts and ends of one job, told again and again while a connect goes
  // on, are a fault past their own bound.
  faults.clear ();
  rmt_job_tracker_t chatter;
  record_faults (chatter);
  chatter.begin_trial ();
  for (size_t told = 0; told <= rmt_job_tracker_t::max_trial_reports; told += 2)
    {
      chatter.on_notification (3, RMT_NOTIFICATION_TASK_STARTED);
      chatter.on_notification (3, RMT_NOTIFICATION_TASK_ENDED);
    }
  ASSERT_FALSE (faults.empty ());
  EXPECT_NE (faults.front ().find ("the dispatcher told of more than 131072 job starts and ends while the client "
                                   "connected"),
             std::string::npos);
}

// The jobs whose lives keep requests until their start are listed, each
// with when its first request was kept, until their requests go (a start,
// an end, a take-back); the owner's listener hears of every request kept.
TEST (rmt_job_tracker, lists_the_jobs_that_keep_requests_and_tells_each_keep)
{
  rmt_job_tracker_t jobs;
  std::vector<int32_t> sent;
  jobs.set_deferred_sender ([&sent] (rmt_event_p event) { sent.push_back (event->request_number); });
  int keeps = 0;
  jobs.set_keep_listener ([&keeps] { ++keeps; });
  EXPECT_TRUE (jobs.kept_jobs ().empty ());
  for (int32_t job : {1, 2, 3})
    jobs.mark_job_launched (job);
  const int64_t before_us = monotonic_microseconds ();
  for (int32_t number : {7, 8})
    {
      rmt_event_p kept = make_probe (2, number, 1);
      ASSERT_EQ (jobs.defer_until_started (1, kept), rmt_job_tracker_t::deferral_t::kept);
    }
  for (int32_t job : {2, 3})
    {
      rmt_event_p kept = make_probe (2, 10 + job, job);
      ASSERT_EQ (jobs.defer_until_started (job, kept), rmt_job_tracker_t::deferral_t::kept);
    }
  // Not launched: sent at once, nothing kept or told.
  rmt_event_p other = make_probe (2, 20, 4);
  ASSERT_EQ (jobs.defer_until_started (4, other), rmt_job_tracker_t::deferral_t::send_now);
  EXPECT_EQ (keeps, 4);
  auto listed = [&jobs] {
    std::vector<int32_t> ids;
    for (const rmt_job_tracker_t::kept_job_t &kept : jobs.kept_jobs ())
      ids.push_back (kept.job);
    return ids;
  };
  EXPECT_EQ (listed (), (std::vector<int32_t> {1, 2, 3}));
  const int64_t after_us = monotonic_microseconds ();
  for (const rmt_job_tracker_t::kept_job_t &kept : jobs.kept_jobs ())
    {
      EXPECT_GE (kept.kept_since_us, before_us);
      EXPECT_LE (kept.kept_since_us, after_us);
    }

  ASSERT_TRUE (jobs.take_running_job (1, jobs.mark ()).ok ());
  EXPECT_EQ (sent, (std::vector<int32_t> {7, 8}));
  jobs.on_notification (2, RMT_NOTIFICATION_TASK_ENDED);
  EXPECT_EQ (listed (), (std::vector<int32_t> {3}));
  EXPECT_EQ (jobs.take_back_deferred (3), (std::vector<int32_t> {13}));
  EXPECT_TRUE (jobs.kept_jobs ().empty ());
}
