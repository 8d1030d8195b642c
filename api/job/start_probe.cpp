/*
 * Finds out, one step at a time and without blocking, whether a job whose start notice never came
 * has started, is held or has ended, by asking the dispatcher first for its running jobs and then
 * for its queue. step branches on stage: idle sends the running-jobs question, running_asked reads
 * that answer and either reports the start or sends the queue question, and queue_asked turns the
 * queue answer into held, ended or never_held. ask and take_answer share listed, handle and
 * sent_us, and take_answer puts the probe back to idle once an answer is taken or its time is up.
 * start_probes_t keeps one probe per job under a mutex and is installed as the job tracker's start
 * checker.
 */
#include "api/job/start_probe.h"

#include <algorithm>

#include "api/iface/own_question.h"
#include "api/iface/rmt_peer_interfaces.h"
#include "foundation/clock_services.h"
#include "foundation/vocabulary/rmt_error_codes.h"

start_probe_t::~start_probe_t ()
{
  // Drops any question still on its way when the probe goes.
  handle.release ();
}

start_probe_t::outcome_t start_probe_t::step (rmt_external_client_t &client, rmt_request_sender_t *sender,
                                              int32_t job, int32_t answer_wait_ms)
{
  switch (stage)
    {
    case stage_t::idle:
      // The mark is taken once per look, before the first question, and the queue step reuses it,
      // so the tracker can tell changes made after the dispatcher answered from earlier ones.
      asked_at = client.get_job_tracker ().mark ();
      return ask (sender, stage_t::running_asked);
    case stage_t::running_asked:
      switch (take_answer (job, answer_wait_ms))
        {
        case answer_t::asking:
          return outcome_t::asking;
        case answer_t::names:
          (void) client.get_job_tracker ().take_running_job (job, asked_at);
          return outcome_t::started;
        case answer_t::omits:
        case answer_t::unknown:
          // An omission and a missing answer both lead to the queue question, since the queue
          // holds every issued job until it ends.
          return ask (sender, stage_t::queue_asked);
        }
      break;
    case stage_t::queue_asked:
      return after_queue (client, job, take_answer (job, answer_wait_ms));
    }
  // Reached only through the break after the inner switch.
  return outcome_t::unknown;
}

start_probe_t::outcome_t start_probe_t::look (rmt_external_client_t &client, rmt_request_sender_t *sender,
                                              int32_t job)
{
  outcome_t seen = outcome_t::asking;
  while (seen == outcome_t::asking)
    seen = step (client, sender, job, own_question::dispatcher_answer_ms);
  return seen;
}

bool start_probe_t::given_up (int64_t now_us) const
{
  // An idle probe has nothing on its way, so it is never given up.
  return stage != stage_t::idle && now_us - sent_us >= int64_t (own_question::dispatcher_answer_ms) * 1000;
}

int32_t start_probe_t::next_step_ms () const
{
  if (stage == stage_t::idle)
    return own_question::notice_recheck_ms;
  // Example: a question sent 3 ms ago gives 10 (poll_ms), one sent 120 ms ago gives 120, and one
  // sent 2 s ago gives 500 (max_poll_ms).
  const int64_t on_its_way_ms = (monotonic_microseconds () - sent_us) / 1000;
  return static_cast<int32_t> (std::clamp<int64_t> (on_its_way_ms, poll_ms, max_poll_ms));
}

start_probe_t::outcome_t start_probe_t::ask (rmt_request_sender_t *sender, stage_t next)
{
  // Cleared before each question, so the queue answer is not mixed with the running-jobs list.
  listed.clear ();
  rmt_error_t sent;
  if (next == stage_t::running_asked)
    sent = rmt_iface_to_rmt_server_for_external_client_t (sender).get_calc_jobs (&listed, &handle);
  else
    sent = rmt_iface_to_remote_queue_manager_for_external_client_t (sender).queue_job_ids (&listed, &handle);
  if (!sent.ok ())
    {
      // A failed send leaves the probe idle, so the next step starts a new look with a new mark.
      stage = stage_t::idle;
      return outcome_t::unknown;
    }
  stage = next;
  sent_us = monotonic_microseconds ();
  return outcome_t::asking;
}

start_probe_t::answer_t start_probe_t::take_answer (int32_t job, int32_t wait_ms)
{
  // left_ms goes negative once the answer time has passed, and then no blocking wait is made.
  const int64_t left_ms = own_question::dispatcher_answer_ms - (monotonic_microseconds () - sent_us) / 1000;
  rmt_error_t answered (RMT_ERROR_WAIT_TIMEOUT);
  bool arrived = false;
  if (wait_ms > 0 && left_ms > 0)
    answered = handle.wait (static_cast<int32_t> (std::min<int64_t> (wait_ms, left_ms)));
  else if (handle.test (arrived).ok () && arrived)
    // A wait of no time takes what has arrived.
    answered = handle.wait (0);
  // A time-out with time still left keeps the question on its way; once dispatcher_answer_ms has
  // passed, the time-out counts as no answer (unknown).
  if (answered.code == RMT_ERROR_WAIT_TIMEOUT
      && monotonic_microseconds () - sent_us < int64_t (own_question::dispatcher_answer_ms) * 1000)
    return answer_t::asking;
  // Answered, or given up: a late answer is dropped.
  handle.release ();
  // Idle after every answer, taken or abandoned; ask sets the next stage again.
  stage = stage_t::idle;
  if (!answered.ok ())
    return answer_t::unknown;
  return std::find (listed.begin (), listed.end (), job) != listed.end () ? answer_t::names : answer_t::omits;
}

start_probe_t::outcome_t start_probe_t::after_queue (rmt_external_client_t &client, int32_t job, answer_t answer)
{
  switch (answer)
    {
    case answer_t::asking:
      return outcome_t::asking;
    case answer_t::names:
      client.get_job_tracker ().note_held (job, asked_at);
      return outcome_t::held;
    case answer_t::omits:
      // The tracker decides, from what it has seen since asked_at, whether the job ended or was
      // never held; unchanged gives unknown.
      switch (client.end_job_not_held (job, asked_at))
        {
        case rmt_job_tracker_t::not_held_t::ended:
          return outcome_t::ended;
        case rmt_job_tracker_t::not_held_t::never_held:
          return outcome_t::never_held;
        case rmt_job_tracker_t::not_held_t::unchanged:
          break;
        }
      break;
    case answer_t::unknown:
      break;
    }
  return outcome_t::unknown;
}

namespace
{

// The probes of the jobs whose kept requests wait for an answer; a probe
// goes once its look is over, and once its question has had its time
// without a step (its job's requests went meanwhile: nothing steps it
// again).
class start_probes_t
{
public:
  int32_t step (rmt_external_client_t &client, rmt_request_sender_t *sender, int32_t job)
  {
    std::lock_guard<std::mutex> hold (lock);
    const int64_t now_us = monotonic_microseconds ();
    // Probes of other jobs whose question has had its time are dropped because nothing steps them
    // again; the stepping job's own probe is kept so that this step gives it up itself.
    std::erase_if (probes, [job, now_us] (const auto &entry) {
      return entry.first != job && entry.second->given_up (now_us);
    });
    // operator[] inserts an empty entry for a job seen for the first time.
    std::unique_ptr<start_probe_t> &probe = probes[job];
    if (!probe)
      probe = std::make_unique<start_probe_t> ();
    if (probe->step (client, sender, job) == start_probe_t::outcome_t::asking)
      return probe->next_step_ms ();
    // Any final outcome ends the look, and the next check of this job builds a new probe.
    probes.erase (job);
    return own_question::notice_recheck_ms;
  }

private:
  std::mutex lock;
  std::map<int32_t, std::unique_ptr<start_probe_t>> probes;
};

}

void install_start_probes (const client_link_p &link)
{
  // Only a weak reference is captured: a strong one, stored in the client's own tracker, would
  // keep the link alive through itself.
  std::weak_ptr<client_link_t> weak = link;
  auto probes = std::make_shared<start_probes_t> ();
  link->client ().get_job_tracker ().set_start_checker ([weak, probes] (int32_t job) {
    // Held for the step: a manager freed meanwhile frees its client when
    // the step ends, on this thread.
    client_link_p held = weak.lock ();
    // Once the manager has freed the link, the checker just answers with the plain recheck delay.
    if (!held)
      return own_question::notice_recheck_ms;
    return probes->step (held->client (), held->sender (), job);
  });
}
