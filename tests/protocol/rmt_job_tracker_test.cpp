#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "protocol/connection/rmt_job_tracker.h"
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
  jobs.mark_jobs_started ({5});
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
  ended.mark_jobs_started ({6});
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
  jobs.mark_jobs_started ({4});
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

// Another dispatcher's job ids name other jobs: everything is forgotten,
// started jobs and kept requests too, and a wait that began before ends.
TEST (rmt_job_tracker, forgetting_all_forgets_every_job_and_ends_the_waits)
{
  rmt_job_tracker_t jobs;
  std::vector<int32_t> sent;
  jobs.set_deferred_sender ([&sent] (rmt_event_p event) { sent.push_back (event->request_number); });
  jobs.mark_jobs_started ({0});
  jobs.mark_job_launched (1);
  rmt_event_p kept = make_probe (2, 7, 1);
  ASSERT_EQ (jobs.defer_until_started (1, kept), rmt_job_tracker_t::deferral_t::kept);
  const rmt_job_tracker_t::mark_t before = jobs.mark ();
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_STATUS_CHANGED);
  auto ending = std::async (std::launch::async, [&jobs, before] { return jobs.wait_job_ended (0, before).code; });
  EXPECT_EQ (ending.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);

  jobs.forget_all ();
  EXPECT_EQ (ending.get (), RMT_ERROR_CONNECTION_LOST);
  EXPECT_FALSE (jobs.is_job_known (0));
  EXPECT_FALSE (jobs.is_job_launched (1));
  EXPECT_TRUE (jobs.take_back_deferred (1).empty ());
  // The new dispatcher's job 0 and 1: nothing of the old ones.
  EXPECT_GT (jobs.mark (), before);
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_STARTED);
  jobs.on_notification (1, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_TRUE (sent.empty ());
  auto changed = std::async (std::launch::async, [&jobs, mark = jobs.mark ()] {
    return jobs.wait_for_notification (RMT_NOTIFICATION_TASK_STATUS_CHANGED, 0, mark).code;
  });
  EXPECT_EQ (changed.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_STATUS_CHANGED);
  EXPECT_EQ (changed.get (), RMT_ERROR_OK);
}

TEST (rmt_job_tracker, connection_loss_ends_jobs_and_every_job_wait)
{
  rmt_job_tracker_t jobs;
  jobs.mark_jobs_started ({3});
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
  jobs.mark_jobs_started ({3});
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
// which ended meanwhile.
TEST (rmt_job_tracker, a_close_on_purpose_keeps_the_jobs_that_the_next_list_names)
{
  rmt_job_tracker_t jobs;
  jobs.mark_jobs_started ({1, 2});
  const rmt_job_tracker_t::mark_t made = jobs.mark ();
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  EXPECT_FALSE (jobs.is_job_known (1));
  EXPECT_FALSE (jobs.is_job_ended (1));
  jobs.reset ();
  EXPECT_FALSE (jobs.is_job_known (1));
  jobs.mark_jobs_started ({1});
  EXPECT_TRUE (jobs.is_job_known (1));
  EXPECT_FALSE (jobs.is_job_ended (1));
  EXPECT_TRUE (jobs.is_job_ended (2));
  EXPECT_FALSE (jobs.is_life_over (1, made));
  EXPECT_FALSE (jobs.is_life_over (2, made));
  // Seen ended, then forgotten by the next connect: whatever has its id
  // later is another job.
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.reset ();
  jobs.mark_jobs_started ({1, 2});
  EXPECT_FALSE (jobs.is_life_over (1, made));
  EXPECT_TRUE (jobs.is_life_over (2, made));
  EXPECT_FALSE (jobs.is_life_over (2, jobs.mark ()));
}

// A loss ends every life, of jobs known or not; a start under the id of a
// job seen ended begins another life; a job list older than a job's end
// leaves the job ended.
TEST (rmt_job_tracker, lives_end_with_a_loss_and_with_a_start_after_an_end)
{
  rmt_job_tracker_t jobs;
  jobs.mark_jobs_started ({0});
  const rmt_job_tracker_t::mark_t made = jobs.mark ();
  jobs.on_connection_lost ();
  jobs.reset ();
  jobs.mark_jobs_started ({0});
  EXPECT_TRUE (jobs.is_job_known (0));
  EXPECT_TRUE (jobs.is_life_over (0, made));
  EXPECT_TRUE (jobs.is_life_over (5, made));
  const rmt_job_tracker_t::mark_t after_loss = jobs.mark ();
  EXPECT_FALSE (jobs.is_life_over (0, after_loss));

  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_ENDED);
  const rmt_job_tracker_t::mark_t while_ended = jobs.mark ();
  EXPECT_FALSE (jobs.is_life_over (0, while_ended));
  jobs.on_notification (-2, RMT_NOTIFICATION_TASK_STARTED);
  EXPECT_TRUE (jobs.is_life_over (0, after_loss));
  EXPECT_TRUE (jobs.is_life_over (0, while_ended));
  EXPECT_FALSE (jobs.is_life_over (0, jobs.mark ()));

  // The end of job 3 arrives before the connect's job list is applied.
  jobs.close_on_purpose ();
  jobs.on_connection_lost ();
  jobs.reset ();
  jobs.on_notification (3, RMT_NOTIFICATION_TASK_ENDED);
  jobs.mark_jobs_started ({3});
  EXPECT_TRUE (jobs.is_job_ended (3));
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
    {"forget all",
     [] (rmt_job_tracker_t &jobs) {
       jobs.close_on_purpose ();
       jobs.on_connection_lost ();
       jobs.forget_all ();
     }},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.name);
      rmt_job_tracker_t jobs;
      jobs.mark_jobs_started ({1});
      const rmt_job_tracker_t::mark_t since = jobs.mark ();
      c.end (jobs);
      jobs.reset ();
      jobs.mark_jobs_started ({1});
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
