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
  EXPECT_TRUE (jobs.wait_job_started (7).ok ());

  jobs.on_notification (7, RMT_NOTIFICATION_TASK_ENDED);
  EXPECT_TRUE (jobs.is_job_ended (7));
  EXPECT_TRUE (jobs.wait_job_ended (7).ok ());
  EXPECT_TRUE (jobs.wait_job_started (7).ok ());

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
  auto first = std::async (std::launch::async, [&jobs] { return jobs.wait_job_ended (4).code; });
  auto second = std::async (std::launch::async, [&jobs] { return jobs.wait_job_ended (4).code; });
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
  auto ending = std::async (std::launch::async, [&jobs] { return jobs.wait_job_ended (0).code; });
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
  auto started = std::async (std::launch::async, [&jobs] { return jobs.wait_job_started (9).code; });
  auto ended = std::async (std::launch::async, [&jobs] { return jobs.wait_job_ended (9).code; });
  auto notified = std::async (std::launch::async, [&jobs, mark = jobs.mark ()] {
    return jobs.wait_for_notification (RMT_NOTIFICATION_MODEL_OPEN_ERROR, 3, mark).code;
  });
  EXPECT_EQ (started.wait_for (std::chrono::milliseconds (20)), std::future_status::timeout);
  jobs.on_connection_lost ();
  EXPECT_EQ (started.get (), RMT_ERROR_CONNECTION_LOST);
  EXPECT_EQ (ended.get (), RMT_ERROR_CONNECTION_LOST);
  EXPECT_EQ (notified.get (), RMT_ERROR_CONNECTION_LOST);
  EXPECT_TRUE (jobs.is_job_ended (3));
  // Until the next connect.
  EXPECT_EQ (jobs.wait_job_ended (3).code, RMT_ERROR_CONNECTION_LOST);
  jobs.reset ();
  jobs.mark_jobs_started ({3});
  EXPECT_TRUE (jobs.wait_job_started (3).ok ());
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
