#pragma once

#include "orvapi/Orvapi_enums.h"
#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_request.h"
#include "orvapi/Orvapi_string.h"
#include "orvapi/Orvapi_time_moment.h"
#include "orvapi/Orvapi_version.h"

class Orvapi_static_data_requester_t;
class Orvapi_well_data_requester_t;
class job_impl_t;

// A client's handle on one simulation job, named by its job id. Made by
// Orvapi_manager_t::get_job_by_id, freed by Orvapi::orvn_free_job before the
// manager. Whether the job has started or ended is learnt from the
// dispatcher's notifications on the manager's connection, from the job
// list the dispatcher gives at each connect, and from an answer 33 to a
// request sent to the job (which the dispatcher gives for a job that has
// gone): it counts as the job's end, whose notice may have been lost on
// the way (a dispatcher keeps only so much for a client that reads late)
// or come later. The waits do not depend on notices alone: see
// wait_for_start, wait_for_state and Orvapi::orvn_free_job.
//
// An object belongs to one job: the one its id names when the object is
// made (for an id not in use yet, the next job to start under it), on the
// dispatcher the manager is connected to then (for an object made before
// the first connect, the first dispatcher the manager connects to). Every
// object of that job on the manager shares what the job said and did (its
// component counts, a stop it took, its API version), and nothing with a
// later job of the id. Before anything is sent the object asks, in this
// order:
//   1. Has the manager gone over to another dispatcher (another address,
//      or an own dispatcher started anew, whose job ids start again from
//      0)? Then the object belongs to none: every operation gives 83 at
//      once ("... left for another one") and sends nothing (wait_for_start
//      too), is_job_started and is_job_ended give 0, and freeing it
//      returns at once. A connect elsewhere that fails is no going over.
//   2. Is the manager connected? While it is not, every operation gives
//      what any request gives then, 83 ("Dispatcher is down"; saying why
//      when the manager closed the connection to a faulty dispatcher), and
//      wait_for_start 6; is_job_started and is_job_ended give 0; freeing
//      returns at once.
//   3. Has the client lost sight of the job for good? It has once the
//      connection was lost (every job at once: the dispatcher may have
//      died and been started again at its address, numbering its jobs
//      anew), once a job started under the id after the job's end, and
//      once the client let go of the job's end (each connect lets go of
//      the ends known before it). Every operation then gives 33 at once
//      and sends nothing (wait_for_state and wait_for_start too), its text
//      saying which ("... has ended for this client (...) ..."),
//      is_job_started and is_job_ended give 1, and freeing returns at
//      once. An object made afterwards serves the job that has the id then.
//   4. Has the job taken a stop (stop succeeded, or its request was waited
//      for with success, through any object of the job)? Every data
//      operation and wait_for_state give 33.
// Then the request goes with the send rules' own answers: 35 for a job
// that has not started, 33 for one whose end the client knows (for which
// wait_for_start gives 0 and is_job_ended 1), or the job's answer.
//
// A disconnect and a connect that the program makes itself, to the same
// dispatcher (the same address, or the manager's own dispatcher while it
// runs), end nothing: a job that dispatcher still lists is the same job,
// and its objects go on working; one it no longer lists ended meanwhile,
// and the client knows its end until the connect after. A job launched
// through the manager that had not registered yet is still awaited: a stop
// waits for its registration; the connect asks the dispatcher's queue
// (for at most 3 s), and one the queue no longer holds ended meanwhile. A
// connect that fails changes nothing the client knows, whatever the
// dispatcher it tried told meanwhile: what a dispatcher reports counts
// only once the connect to it has succeeded.
//
// What the object of job 0, made before, gives after the program was away
// from its dispatcher, once connected to the same address again:
//
//   while away \ meanwhile the job | ran on  | ended     | ended, and  | was launched,
//                                  |         |           | another job | had not
//                                  |         |           | took its id | registered
//   -------------------------------+---------+-----------+-------------+--------------
//   disconnect                     | runs on | end known | runs on (*) | awaited
//   connection lost                | lost    | lost      | lost        | lost
//   connect elsewhere failed (10)  | runs on | end known | runs on (*) | awaited
//   connect elsewhere failed after | runs on | end known | runs on (*) | awaited
//    that dispatcher registered    |         |           |             |
//    the program and told it of    |         |           |             |
//    its own job 0 (80, 100)       |         |           |             |
//   dispatcher died while          | -       | lost      | lost        | lost
//    connected, started again      |         |           |             |
//   dispatcher died while          | -       | end known | runs on (*) | end known
//    disconnected, started again   |         |           |             |
//
// (a dispatcher that dies takes its jobs with it: none runs on), where
// state, is_job_started, is_job_ended, wait_for_start, wait_for_state and
// stop give:
//   runs on    the job's answers: 0, 1, 0, 0, 0 (once in the state), 0;
//   end known  33, 1, 1, 0, 33, 33;
//   lost       33, 1, 1, 33, 33, 33, all at once, nothing sent;
//   awaited    35, 0, 0, then: wait_for_start waits for the job's
//              registration, 0; wait_for_state gives 35 at once, since it
//              asks the job's state first and the send rules answer that
//              with 35 for a job that has not started (wait_for_start
//              first, then wait_for_state); stop waits for the
//              registration to give the job its stop, 0.
// While away (not connected), in every case: 83, 0, 0, 6, 83, 83.
//
// (*) What the library cannot tell apart. Nothing in the protocol tells
// one job from another of the same id, nor a dispatcher started again from
// the one before it. A job that registers under the id of a job that ended
// while the program was disconnected on purpose (a console job started
// under that id, or the first job of a dispatcher started again at the
// same address meanwhile) is taken by the old objects for their job: they
// serve the new job, component counts they learnt may not match it (97),
// and their stop ends it. So is the job of a dispatcher that died at the
// very moment the program disconnected, before the loss was seen. While
// the program is connected the client sees every end and start, and a
// dispatcher of this library refuses a job's registration under an id
// that a job still connected holds (114, with a line in its log).
//
// What a manager keeps of jobs that no object refers to is bounded, per
// dispatcher: at most 65536 jobs running at once, and at most 65536 ended
// jobs. A dispatcher that tells of more jobs running at once, in its
// notifications or its job list, is taken for a faulty one: the manager
// closes the connection, the calls under way give 5, waits included (a
// connect given a job list of more gives 113), and later calls 83, each
// text saying why.
// Past 65536 ended jobs, the one seen ending first that no object refers
// to is let go, as a connect lets go of ended jobs: an object made for its
// id afterwards finds no such job.
//
// Data operations return their error record and take an optional request
// last (see Orvapi_manager_t). A job object is used by one thread at a
// time; any number of objects of one job may be used by as many threads.
class ORVAPI_EXPORT Orvapi_job_t
{
public:
  Orvapi_error_t api_version (Orvapi_version_t *version, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_orvn_version (Orvapi_string *version, Orvapi_request_t *request = nullptr);
  // Blocking: 0 when the job accepts this library's API version, 62 when it
  // refuses it.
  Orvapi_error_t check_compatibility ();
  Orvapi_error_t current_step (int *step, Orvapi_request_t *request = nullptr);
  Orvapi_error_t total_steps (int *steps, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_time_moment (Orvapi_time_moment_request_type_t which,
                                  Orvapi_time_moment_t *moment,
                                  Orvapi_request_t *request = nullptr);
  Orvapi_error_t state (Orvapi_job_state_t *state, Orvapi_request_t *request = nullptr);
  // Runs the job to the given date and pauses it there. A date that is not
  // valid is refused with the code of its is_valid (89 for a day that is
  // not in its month, 87 to 92 in all) before anything is sent.
  // One report step at a time: get_time_moment with
  // ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE, run to that moment,
  // then wait_for_state (ORVN_STATE_PAUSED).
  Orvapi_error_t run (const Orvapi_time_moment_t &date, Orvapi_request_t *request = nullptr);
  // Asks the job to stop; the job then ends. Without a request the call
  // gives the job's answer, as every blocking call does: 0 when it took the
  // stop, its refusal otherwise (36 before its model is open, say). A job
  // launched through this manager that has not registered with the
  // dispatcher yet takes the stop as soon as it registers (also after a
  // disconnect and a connect to the same dispatcher), and the call waits
  // for that (the manager's other calls are served meanwhile); 33 when the
  // job ends first, 5 when the connection is lost or closed. That does not
  // rest on the notice of the job's start, which may be lost, nor on what
  // the program's threads do: while a stop is kept, the manager asks the
  // dispatcher about its job on a thread of its own once the notice is 2 s
  // late, and every 2 s after, as wait_for_start does (the job runs: it
  // gets the stop; its queue no longer holds it: 33). With a request the
  // call gives 0 at once and the request completes in the same way (its
  // test and waits only look at it); destroying the request drops the
  // answer, not the stop. Pass one where a job may never register. Freeing
  // the job (this object or another object of the job) before it has
  // registered takes the stop back: its request completes with 33 at once,
  // saying whose free it was, and the job is ended through the dispatcher.
  Orvapi_error_t stop (Orvapi_request_t *request = nullptr);
  // Not supported: 110 for a valid date (is_valid's code for another),
  // nothing sent.
  Orvapi_error_t reset_model_end_date (const Orvapi_time_moment_t &date, Orvapi_request_t *request = nullptr);

  // 0 while the manager is not connected; 1 once the client has lost
  // sight of the job (see above).
  int is_job_started () const;
  int is_job_ended () const;
  // Blocks until the job has started (or ended): 0 at once for a job that
  // runs or whose end the client knows. 6 when the manager is not
  // connected; 33 once the client has lost sight of the job (see above); 5
  // when the connection is lost or closed after the wait began (also when a
  // connect follows before the waiting thread looks again). A job that this
  // manager did not launch and has not seen is first looked up among the
  // jobs the dispatcher runs and in its queue, which holds every job the
  // dispatcher issued until the job ends (a job started otherwise, under an
  // id of its own, runs without being queued): 35 at once when the
  // dispatcher neither runs nor holds such a job (a queued job is waited
  // for). Those questions wait at most 3 s for the dispatcher and keep no
  // other call of the manager waiting; the job's start ends that wait at
  // once, and without an answer the wait goes on. Every 2 s without the start's
  // notice the wait asks the same two questions (each at most 3 s) for
  // what the notices would have told; questions whose answers come late are
  // not asked again: their answers count when they come. The job among the
  // running ones has started. A job that neither runs nor the queue holds
  // has ended, whoever launched it (0, and is_job_ended gives 1; a stop
  // kept for it ends with 33), when the dispatcher is known to have held
  // it (this manager launched it, or the queue named it when asked,
  // however late its answer came); a job never known to be held gives 35,
  // as the first questions would have had they been answered in time. So
  // the wait ends even when both the start's and the end's notice were
  // lost for this client, and never tells the end of a job the dispatcher
  // never issued.
  Orvapi_error_t wait_for_start ();
  // Blocks until the job is in the wanted state; 33 when it ends first, 5
  // when the connection is lost or closed after the wait began (also when a
  // connect follows before the waiting thread looks again). A value that is
  // no job state (ORVN_STATE_INVALID among them) gives 46 at once. It does
  // not wait for a job to start: for a job that has not started (one just
  // launched, say) its first question, the job's state, gets the send
  // rules' 35 at once; call wait_for_start first. Any number of threads may wait for one job at once, through one
  // object or several: each sees every change of state made after its wait
  // began. The job's state is asked at the start, at each of its changes
  // of state, and after 2 s without the notice of one (which may have been
  // lost on the way); a job that does not answer that question within 30 s
  // is asked again at its next change or 2 s later (the question keeps no
  // other call of the manager waiting). An answer 33 ends the wait with 33.
  // An answer 5 while the manager's connection holds is the job's: the
  // dispatcher gives it for a question that the job had not answered when
  // its own connection closed; the wait goes on, and the job's end gives
  // it 33.
  Orvapi_error_t wait_for_state (Orvapi_job_state_t wanted);

  // The job's own requesters, valid until the job is freed.
  Orvapi_static_data_requester_t *get_static_data_requester ();
  Orvapi_well_data_requester_t *get_well_data_requester ();

private:
  friend class job_impl_t;

  Orvapi_job_t ();
  ~Orvapi_job_t ();
  Orvapi_job_t (const Orvapi_job_t &) = delete;
  Orvapi_job_t &operator= (const Orvapi_job_t &) = delete;

  job_impl_t *impl;
};
