#include "api/client/kept_request_watch.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "api/client/rmt_external_client.h"
#include "api/job/start_look.h"
#include "foundation/clock_services.h"
#include "foundation/thread_class.h"

class kept_request_watch_t::thread_t final : public thread_class
{
public:
  explicit thread_t (kept_request_watch_t &watch_) : thread_class ("RMT Kept Watch", true), watch (watch_) {}

protected:
  int32_t run () override
  {
    watch.run ();
    return 0;
  }

private:
  kept_request_watch_t &watch;
};

kept_request_watch_t::kept_request_watch_t (rmt_external_client_t &client_) : client (client_) {}

kept_request_watch_t::~kept_request_watch_t ()
{
  stop ();
}

void kept_request_watch_t::wake ()
{
  std::lock_guard<std::mutex> hold (mutex);
  ++wakes;
  // A keep told while the watch stops came before the connection's close,
  // which ended it: a thread started now would end at once and be taken
  // for a running one at the next connection's keeps.
  if (!thread && !stopping)
    {
      auto started = std::make_unique<thread_t> (*this);
      if (started->start () == 0)
        thread = std::move (started);
    }
  changed.notify_all ();
}

void kept_request_watch_t::stop ()
{
  std::unique_ptr<thread_t> ending;
  {
    std::lock_guard<std::mutex> hold (mutex);
    stopping = true;
    ending = std::move (thread);
  }
  changed.notify_all ();
  if (ending)
    ending->join (nullptr);
  std::lock_guard<std::mutex> hold (mutex);
  stopping = false;
}

void kept_request_watch_t::run ()
{
  start_look_t look;
  int64_t last_look_us = 0;
  std::unique_lock<std::mutex> hold (mutex);
  while (!stopping)
    {
      const uint64_t seen = wakes;
      hold.unlock ();
      const int64_t due_us = look_at_late_jobs (look, last_look_us);
      hold.lock ();
      if (stopping || wakes != seen)
        continue;
      if (due_us < 0)
        changed.wait (hold);
      else
        changed.wait_for (hold, std::chrono::microseconds (std::max<int64_t> (0, due_us - monotonic_microseconds ())));
    }
}

int64_t kept_request_watch_t::look_at_late_jobs (start_look_t &look, int64_t &last_look_us)
{
  const int64_t recheck_us = int64_t (rmt_job_tracker_t::notice_recheck_ms) * 1000;
  const int64_t now_us = monotonic_microseconds ();
  std::vector<int32_t> late;
  int64_t due_us = -1;
  for (const rmt_job_tracker_t::kept_job_t &kept : client.get_job_tracker ().kept_jobs ())
    {
      const int64_t late_at_us = std::max (kept.kept_since_us, last_look_us) + recheck_us;
      if (late_at_us <= now_us)
        late.push_back (kept.job);
      else
        due_us = due_us < 0 ? late_at_us : std::min (due_us, late_at_us);
    }
  if (late.empty ())
    return due_us;
  last_look_us = now_us;
  // Asked whether or not the looks before have been answered: an answer
  // may never come. Theirs still count, and this one's are waited for
  // until the next look is due.
  (void) look.ask (client);
  (void) look.take (rmt_job_tracker_t::notice_recheck_ms);
  for (int32_t job : late)
    (void) look.apply (client, job);
  // The jobs that still keep requests are due again from this look on.
  return now_us;
}
