#pragma once

#include <cstdint>
#include <memory>

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include "foundation/error_record.h"
#include "foundation/event_condition.h"
#include "foundation/spin_lock.h"
#include "foundation/spin_wait.h"
#include "protocol/wire/actor_type.h"
#include "protocol/connection/rmt_event_handler.h"

class rmt_connection_log_t;
class rmt_job_tracker_t;

// Whether an answer from actor `answered_by` may settle a request that was
// sent to actor `sent_to`:
//   - the actor the request went to may answer it;
//   - the dispatcher (0) may answer any request with an error event;
//   - a request to the main window (-3) reaches the actor the dispatcher
//     put in its place: the main window's own id when it is known
//     (main_window not -1), else any id the dispatcher hands out to
//     non-job actors (-4 and below); when the dispatcher knows no main
//     window it answers with an error event from -1.
bool rmt_answer_peer_accepted (rmt_actor_id_t sent_to, rmt_actor_id_t answered_by, bool error_event,
                               rmt_actor_id_t main_window);

// The place where a connection's requests wait for their answers.
//
// send_event registers a clone of every request as pending before queueing
// it; the receiver thread hands every answer, error event and notification
// to handle, which matches an answer with its pending request by request
// number (and sending actor), binds it to the caller's outputs and stores
// it; the caller's thread takes it out with wait and applies it (answers
// are never applied here). Notifications, the connection loss and every new
// connection go on to the job tracker given at construction (if any), which
// keeps what they say about jobs; the tracker learns of a job's end before
// the requests sent to the job fail, so that their callers find it ended.
//
// A request number is in turn pending, answered (still pending while the
// request keeps listening), taken, or released (given up by its caller:
// its late answer is dropped once).
//
// A job's end (its RMT_NOTIFICATION_TASK_ENDED) fails the requests sent to
// it with RMT_ERROR_TASK_ENDED (33). So does an answer 33 to a request sent
// to a job (the dispatcher answers so for a job that has gone): the job
// tracker takes it as the job's end notice, which may have been lost on
// the way (a dispatcher does not keep everything for a client that reads
// late) or come later. Connection loss fails every pending
// request with RMT_ERROR_CONNECTION_LOST (5); a request registered while the
// connection is lost is failed with 5 at once, until reset.
//
// Thread safety: every operation takes `lock` for its whole duration (the
// wait releases it while it spins or sleeps on `condition`). Every change a
// waiter may wait for wakes, once `lock` is released, exactly the waiters it
// concerns: a stored answer wakes the callers waiting for its request
// number; a job's end and the connection loss wake every waiter. The log is
// borrowed (may be null) and must outlive the handler or be detached first.
//
// Ownership: shared. The connection holds the handler; request handles refer
// to it weakly, so a handle that outlives its connection finds it gone. The
// job tracker is shared with the connection.
class rmt_answer_handler_t : public rmt_event_handler_t
{
public:
  explicit rmt_answer_handler_t (rmt_connection_log_t *log = nullptr,
                                 std::shared_ptr<rmt_job_tracker_t> jobs = nullptr);
  rmt_answer_handler_t (const rmt_answer_handler_t &) = delete;
  rmt_answer_handler_t &operator= (const rmt_answer_handler_t &) = delete;
  ~rmt_answer_handler_t () override;

  // Delivers one incoming answer, error event or notification.
  void handle (rmt_event_p event) override;
  // Before an incoming event is read: when a request of its id is pending
  // under that number, the event takes the request's output arrays
  // (rmt_event_t::take_answer_limits).
  void limit_answer (int32_t request_number, rmt_event_t &answer);
  // Stores the clone of a request under its request number, replacing any
  // clone stored under that number.
  void register_pending (rmt_event_p clone);
  // With still_pending: the request's caller gives up; its pending clone and
  // any stored answer go, and a later answer is dropped (the number stays in
  // use until that answer comes or the next reset). Without: nothing.
  void release (int32_t request_number, bool still_pending);
  // Answers a pending request with `error` in place of its peer: for a
  // request that will never be sent (taken back before it went). A number
  // whose caller has released it is freed (no late answer will come).
  // Nothing for a number that is neither.
  void fail_request (int32_t request_number, const rmt_error_t &error);
  bool has_answer (int32_t request_number);
  // Whether the number is pending, has a stored answer, or is released and
  // still expects its late answer: a new request must not use it.
  bool is_number_in_use (int32_t request_number);
  // Waits until one of the numbers has a stored answer and moves it out into
  // `answer`, with its position in `index` (the lowest position when several
  // have arrived). timeout_ms -1 waits without limit; otherwise the wait
  // ends with RMT_ERROR_WAIT_TIMEOUT (100) once more than timeout_ms whole
  // milliseconds have passed on the monotonic clock. Before it sleeps, a
  // wait with a time-out other than 0 spins for up to a spin budget learnt
  // from when the answers of recent waits arrived (at most
  // spin_budget_t::max_spin_us), since most answers come back within tens
  // of microseconds.
  rmt_error_t wait (const int32_t numbers[], int32_t count, int32_t &index, int32_t timeout_ms,
                    rmt_event_p &answer);

  // Fails every pending request with 5 (the job tracker first learns of
  // the end); acts once per connect.
  void on_connection_lost ();
  // The same, failing them with `why` (code 5 and a text that says why
  // the connection ended).
  void on_connection_lost (const rmt_error_t &why);
  // At every connect: forgets the released numbers and the connection loss;
  // the job tracker forgets the ended jobs.
  void reset ();
  // The log goes with the connection; the handler may outlive it while a
  // request still refers to it.
  void detach_log ();

  // The actor id of the main window when known (-1: not known); answers to
  // requests sent to -3 are then accepted from that actor only.
  void set_main_window_actor_id (rmt_actor_id_t actor);

private:
  spin_lock_p lock = make_spin_lock ();
  event_condition_p condition = make_event_condition ();
  // Counts the wakes, so that a caller about to wait can first spin a
  // little for an answer that is microseconds away (see spin_wait.h).
  std::atomic<uint64_t> wakes {0};
  spin_budget_t spin_budget;
  rmt_connection_log_t *log;
  std::shared_ptr<rmt_job_tracker_t> jobs;
  bool connection_lost = false;
  rmt_actor_id_t main_window_actor_id = rmt_no_actor_id;
  tsl::robin_map<int32_t, rmt_event_p> pending;
  // A stored answer and when it arrived (monotonic microseconds).
  struct stored_answer_t
  {
    rmt_event_p event;
    int64_t arrived_us = 0;
  };
  tsl::robin_map<int32_t, stored_answer_t> answers;
  tsl::robin_set<int32_t> released;

  // Whom a change wakes: nobody, the callers waiting for one request
  // number, or every waiter.
  struct wake_t
  {
    int32_t number = -1;
    bool everyone = false;

    static wake_t caller_of (int32_t number) { return wake_t {number, false}; }
    static wake_t everybody () { return wake_t {-1, true}; }
  };

  void on_notification (const rmt_event_t &event);
  // The job actor whose end the answer tells: an error answer 33 to a
  // pending request sent to a job, from an actor that may answer it; -1
  // for any other event.
  rmt_actor_id_t ended_job_of (const rmt_event_t &answer);
  wake_t handle_answer_locked (rmt_event_p event);
  void store_answer_locked (int32_t request_number, rmt_event_p answer);
  void fail_pending_locked (rmt_actor_id_t peer, const rmt_error_t &error);
  // Wakes them; called without `lock`.
  void wake (const wake_t &woken);
};
