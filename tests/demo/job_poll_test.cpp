// The job window's poll over a hand-made job: each end (the job's end, a
// failed call, the lost connection) is reported once, a paused job is not
// asked anything, an opening job is not asked its step.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/job_poll.h"
#include "core/job_state_text.h"
#include "fake_job.h"

TEST (job_poll, a_job_that_never_starts_is_silent_until_it_ends)
{
  fake_job_t job;
  job_poll_t poll (&job);
  // Set to true so the test sees the tick clear it for a job that has not started.
  bool started_now = true;
  EXPECT_EQ (poll.tick (&started_now), job_poll_t::NOTHING);
  EXPECT_FALSE (started_now);
  // Once the job reports ended, ENDED comes once and every later tick gives NOTHING.
  job.ended = 1;
  EXPECT_EQ (poll.tick (), job_poll_t::ENDED);
  EXPECT_EQ (poll.tick (), job_poll_t::NOTHING);
  // Neither the state nor the step of a never-started job is ever requested.
  EXPECT_TRUE (job.calls.empty ());
}

TEST (job_poll, opening_running_paused_and_run_again)
{
  fake_job_t job;
  job.started = 1;
  job_poll_t poll (&job);
  bool started_now = false;
  EXPECT_EQ (poll.tick (&started_now), job_poll_t::RUNNING);
  EXPECT_TRUE (started_now);
  EXPECT_EQ (job.calls, (std::vector<std::string> {"state"})); // opening: no step asked
  job.answered_state = ORVN_STATE_CALCULATING;
  job.step = 3;
  // A tick while calculating asks for the step; started_now is set only on the tick that first
  // sees the start.
  EXPECT_EQ (poll.tick (&started_now), job_poll_t::RUNNING);
  EXPECT_FALSE (started_now);
  EXPECT_EQ (poll.current_step (), 3);
  job.answered_state = ORVN_STATE_PAUSED;
  EXPECT_EQ (poll.tick (), job_poll_t::PAUSED);
  EXPECT_TRUE (poll.is_paused ());
  job.calls.clear ();
  // Ticks after the first paused one report STAY_PAUSED and leave the job alone until resume.
  EXPECT_EQ (poll.tick (), job_poll_t::STAY_PAUSED);
  EXPECT_TRUE (job.calls.empty ()); // paused: nothing asked
  // After resume the job is asked again, and a CALCULATED state is reported as a pause too.
  poll.resume ();
  job.answered_state = ORVN_STATE_CALCULATED;
  EXPECT_EQ (poll.tick (), job_poll_t::PAUSED);
}

TEST (job_poll, each_end_is_reported_once)
{
  // Each row sets the first state, the error codes the state and step requests return, whether the
  // started flag drops and whether the job ends, then the event and error id the next tick should
  // give.
  struct case_t
  {
    const char *name;
    bool paused_first;
    int state_error, step_error;
    bool drop_connection, job_ends;
    job_poll_t::event_t event;
    int code;
  };
  const case_t cases[] = {
    {"job ends while running", false, 0, 0, false, true, job_poll_t::ENDED, 0},
    {"job ends while paused", true, 0, 0, false, true, job_poll_t::ENDED, 0},
    {"state answers 33", false, 33, 0, false, false, job_poll_t::ENDED, 0},
    {"state answers 35 for the started job", false, 35, 0, false, false, job_poll_t::ENDED, 0},
    {"state answers 5 while our connection is up", false, 5, 0, false, false, job_poll_t::ENDED, 0},
    {"state answers 83", false, 83, 0, false, false, job_poll_t::FAILED, 83},
    {"step answers 83", false, 0, 83, false, false, job_poll_t::FAILED, 83},
    {"connection goes while paused", true, 0, 0, true, false, job_poll_t::FAILED, 5},
    {"connection goes while running", false, 0, 0, true, false, job_poll_t::FAILED, 5},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      fake_job_t job;
      job.started = 1;
      job.answered_state = c.paused_first ? ORVN_STATE_PAUSED : ORVN_STATE_CALCULATING;
      job_poll_t poll (&job);
      // The first tick records the job as started before any fault is injected.
      EXPECT_EQ (poll.tick (), c.paused_first ? job_poll_t::PAUSED : job_poll_t::RUNNING);
      job.state_error = c.state_error;
      job.step_error = c.step_error;
      if (c.drop_connection)
        job.started = 0; // a job known as started reads 0 once the connection is down
      job.ended = c.job_ends;
      EXPECT_EQ (poll.tick (), c.event);
      // Error ids are checked only for FAILED; the state codes 33, 35 and 5 in these rows end the
      // job without a failure.
      if (c.event == job_poll_t::FAILED)
        {
          EXPECT_EQ (poll.error ().id (), c.code);
        }
      // After any end the poll stays finished: three more ticks report NOTHING and ask the job
      // nothing.
      EXPECT_TRUE (poll.is_finished ());
      job.calls.clear ();
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ (poll.tick (), job_poll_t::NOTHING);
      EXPECT_TRUE (job.calls.empty ());
    }
}

// Ended as the window tells it, and lost (nothing more can be asked) as
// its dialogs take it.
TEST (job_poll, failures_that_mean_the_job_ended)
{
  // The inputs are the code and whether the job was seen started and connected to; the outputs are
  // whether that counts as ended and as lost.
  struct case_t
  {
    int code;
    bool seen_started, connected_to_it, ended, lost;
  };
  // For example, 35 counts as ended only when the job was seen started, 5 only when it was also
  // connected to, and 33 always; all three are lost, while 83, 31, 1 and 0 are neither.
  const case_t cases[] = {
    {33, false, false, true, true}, {33, true, true, true, true},   {35, true, true, true, true},
    {35, true, false, true, true},  {35, false, true, false, true}, {5, true, true, true, true},
    {5, true, false, false, true},  {5, false, true, false, true},  {83, true, true, false, false},
    {31, true, true, false, false}, {1, true, true, false, false},  {0, true, true, false, false},
  };
  for (const case_t &c : cases)
    {
      EXPECT_EQ (means_job_ended (c.code, c.seen_started, c.connected_to_it), c.ended)
        << c.code << " " << c.seen_started << " " << c.connected_to_it;
      EXPECT_EQ (means_job_lost (c.code), c.lost) << c.code;
    }
}

// One table for every window: every state has its text, values outside the
// enumeration none.
TEST (job_state_text, every_state)
{
  // 3, -1, 9 and ORVN_STATE_INVALID have no text and map to the empty string.
  const std::pair<int, const char *> cases[] = {{ORVN_STATE_RUNNING_WORKFLOW, "Running Workflow"},
                                                {ORVN_STATE_OPENING, "Opening"},
                                                {ORVN_STATE_PAUSED, "Paused"},
                                                {3, ""},
                                                {ORVN_STATE_CALCULATING, "Calculating"},
                                                {ORVN_STATE_RSM_DUMP, "RSM file dump"},
                                                {ORVN_STATE_OFM_DUMP, "OFM file dump"},
                                                {ORVN_STATE_CALCULATED, "Calculated"},
                                                {ORVN_STATE_INVALID, ""},
                                                {-1, ""},
                                                {9, ""}};
  for (auto [state, text] : cases)
    EXPECT_EQ (job_state_text (state), text) << state;
}
