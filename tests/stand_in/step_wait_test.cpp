// How a running job's loop waits for its steps: until each step's due time
// itself (the pause after the step before), through the requests it serves
// meanwhile; it neither wakes before the step to look again nor sleeps past
// it. The loop runs as the job runs it (simulation_session_t::serve), on a
// link that the test plays, which notes every wait the loop asks for.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "events/gui_ext_api_events.h"
#include "events/job_control_events.h"
#include "stand_in/model_parser.h"
#include "stand_in/simulation_session.h"

namespace
{

using clock_type = std::chrono::steady_clock;

// The dispatcher's side of a running job: the first wait brings a run, the
// first wait after each step (and after the run's start) a state question,
// as if a client had asked while the job was busy; once `last_step` has
// run, a stop. Every other wait sleeps until its deadline and brings
// nothing.
class scripted_link final : public session_link_t
{
public:
  struct wait_t
  {
    clock_type::time_point asked;
    clock_type::time_point deadline;
    clock_type::time_point ended;
    // The steps run when it was asked.
    int step = 0;
    bool brought_a_request = false;
  };

  explicit scripted_link (int last_step_) : last_step (last_step_) {}

  const simulation_session_t *session = nullptr;
  std::vector<wait_t> waits;
  int answers = 0;

  void serve_while_waiting (inline_server_t) override {}
  rmt_event_p next_request (clock_type::time_point deadline) override
  {
    wait_t wait {clock_type::now (), deadline, {}, session->simulation ().current_step (), true};
    rmt_event_p request;
    if (waits.empty ())
      request = std::make_unique<rmt_event_external_run> ();
    else if (wait.step >= last_step)
      request = std::make_unique<rmt_event_stop> ();
    else if (wait.step > questioned_at_step)
      {
        questioned_at_step = wait.step;
        request = std::make_unique<rmt_event_state> ();
      }
    else
      {
        std::this_thread::sleep_until (deadline);
        wait.brought_a_request = false;
      }
    if (request)
      request->request_number = int32_t (waits.size () + 1);
    wait.ended = clock_type::now ();
    waits.push_back (wait);
    return request;
  }
  void answer (rmt_event_p, const rmt_error_t &error, std::FILE *) override
  {
    EXPECT_TRUE (error.ok ()) << error.description ();
    ++answers;
  }
  void notify (rmt_notification_type_t) override {}
  bool connected () const override { return true; }
  // Not large since the test began: the memory is not given back meanwhile.
  clock_type::time_point last_large_traffic () const override { return created; }
  void close () override {}

private:
  const int last_step;
  const clock_type::time_point created = clock_type::now ();
  int questioned_at_step = -1;
};

TEST (running_job, waits_for_each_step_until_its_due_time_through_the_requests_it_serves)
{
  const model_parse_result_t model =
    parse_model_text ("MODEL BLACK_OIL\nUNITS METRIC\nPHASES WATER OIL GAS\nSTART 2024-01-01\n"
                      "STEPS 100*1\nTANK 2.0e7 250 1.2e-4\nSATURATIONS 0.25 0.65 0.10\n"
                      "FVF 1.02 1.30 0.0045\nDEFAULT_BHP 40 400\nPVT 1 1015 840 0.80\n"
                      "WELL P1 PRODUCER OPEN PI=40\nTARGET P1 ORAT\nLIMIT P1 ORAT 900\n",
                      "test");
  ASSERT_TRUE (model.model) << model.error;
  stand_in_switches_t switches;
  switches.step_pause = std::chrono::milliseconds (2);
  constexpr int steps = 20;
  scripted_link link (steps);
  std::unique_ptr<std::FILE, int (*) (std::FILE *)> log {std::tmpfile (), std::fclose};
  simulation_session_t session (link, tank_simulation_t (*model.model), switches, log.get ());
  link.session = &session;
  const std::atomic<bool> cancel {false};
  session.serve (cancel);
  ASSERT_EQ (session.simulation ().current_step (), steps);

  // The waits of each pause: from the run's start (pause 0) or the step
  // before (pause k) to the next step. The first wait brought the run, the
  // last one the stop.
  std::vector<std::vector<scripted_link::wait_t>> pauses (steps);
  for (size_t i = 1; i + 1 < link.waits.size (); ++i)
    pauses[size_t (link.waits[i].step)].push_back (link.waits[i]);
  EXPECT_EQ (link.waits.back ().step, steps);
  EXPECT_EQ (link.answers, 2 + steps); // the run, a question in each pause and the stop
  clock_type::time_point step_before_from = link.waits.front ().ended;
  for (int k = 0; k < steps; ++k)
    {
      SCOPED_TRACE ("pause " + std::to_string (k));
      const std::vector<scripted_link::wait_t> &waits = pauses[size_t (k)];
      // One wait that a question ended, and one that ended with the step
      // due: no wait ended before it to look again.
      ASSERT_EQ (waits.size (), 2u);
      EXPECT_TRUE (waits[0].brought_a_request);
      EXPECT_FALSE (waits[1].brought_a_request);
      // Both until the step's due time itself, the pause after the step
      // before (which ran between the wait before it and the next one).
      const clock_type::time_point due = waits[0].deadline;
      EXPECT_EQ (waits[1].deadline, due) << "the deadline moved by "
                                         << std::chrono::nanoseconds (waits[1].deadline - due).count () << " ns";
      EXPECT_GE (due, step_before_from + switches.step_pause);
      EXPECT_LE (due, waits[0].asked + switches.step_pause);
      step_before_from = waits[1].ended;
    }
}

}
