#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class rmt_external_client_t;
class start_look_t;

// Watches the jobs for which the client keeps requests until their start
// (a stop asked before a job it launched registered:
// rmt_connection_t::send_event_once_started). The start notice that sends
// them may be lost on the way (a dispatcher keeps only so much for a
// client that reads late), and the end notice that would end them with it.
// So once a job has kept a request for rmt_job_tracker_t::notice_recheck_ms
// without its start notice, a thread of the watch's own looks at it
// (start_look_t), and again every notice_recheck_ms while it keeps one: the
// job runs, and its kept requests go; or the dispatcher holds it no longer,
// and they end with 33. One look serves every job due. A kept request thus
// goes, or ends, within about two such periods of its job's start or end
// whenever the dispatcher answers a look promptly, whatever became of the
// looks before and whatever the program's threads do: their tests and
// waits of requests only look at their own.
//
// The thread starts with the first request kept (a thread that cannot be
// started is tried again at the next one; meanwhile the kept requests wait
// for the notices) and sleeps while nothing is kept or due. A look's
// answers are waited for until the next look is due, no longer: one may
// never come. The next look is asked all the same, and the answers of
// those before still count when they come (start_look_t). The loss or
// close of the connection ends the wait at once; the owner stops the
// watch once its connection is closed, and before it connects again (the
// watch uses the connection until it stops).
//
// Thread safety: wake from any thread; stop, and the destructor, on the
// owner's thread, which must not connect meanwhile.
class kept_request_watch_t
{
public:
  explicit kept_request_watch_t (rmt_external_client_t &client);
  kept_request_watch_t (const kept_request_watch_t &) = delete;
  kept_request_watch_t &operator= (const kept_request_watch_t &) = delete;
  // Stops the thread.
  ~kept_request_watch_t ();

  // A request has been kept: the thread (started now when none runs)
  // looks at the kept requests.
  void wake ();
  // Ends the thread, once the connection is closed; a later wake starts
  // one again.
  void stop ();

private:
  class thread_t;

  rmt_external_client_t &client;
  std::mutex mutex;
  std::condition_variable changed;
  // Counts the wakes, so that one that comes while the thread looks is not
  // slept through.
  uint64_t wakes = 0;
  bool stopping = false;
  std::unique_ptr<thread_t> thread;

  // The thread's loop.
  void run ();
  // Looks at the jobs whose start notice is late (kept for
  // notice_recheck_ms, and not looked at for as long): gives when the next
  // one will be (monotonic microseconds; -1 while nothing is kept).
  int64_t look_at_late_jobs (start_look_t &look, int64_t &last_look_us);
};
