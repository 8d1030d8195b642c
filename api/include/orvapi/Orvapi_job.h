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
// dispatcher's notifications on the manager's connection.
//
// A job object belongs to the dispatcher its manager is connected to when
// the object is made (the first one it connects to, for an object made
// before): every object of one job shares what the job said and did
// (its component counts, a stop it took, its API version). A disconnect
// and a connect to the same dispatcher (the same address, or the manager's
// own dispatcher while it runs) keep the object working. Once the manager
// has connected to another dispatcher (another address, or an own
// dispatcher started anew, whose job ids start again from 0), the object
// belongs to none: every operation gives 83 at once and sends nothing
// (wait_for_start too), is_job_started and is_job_ended give 0, and
// freeing it returns at once. An object made afterwards for the same id
// is the new dispatcher's job, as if the earlier one had never been.
//
// Within its dispatcher an object belongs to the job that its id names when
// the object is made (for an id not in use yet, the next job to start under
// it), and shares nothing with a later job of that id: neither a stop its
// job took nor its counts. A job the client has seen end stays ended for
// its objects, whatever job has the id later. The client sees a job end
// through its end notification and through a lost connection, which ends
// every job the client knew: the dispatcher may have died and been started
// again at its address, numbering its jobs from 0 again. Such an object's
// operations give 33 at once and send nothing (wait_for_state too, and
// wait_for_start once the end came with a lost connection or before the
// last connect), is_job_started and is_job_ended give 1 while the manager
// is connected, and freeing it returns at once. An object made afterwards
// (get_job_by_id) serves the job that has the id then.
//
// A disconnect and a connect that the program makes itself, to the same
// dispatcher, end nothing: a job that dispatcher still lists is the same
// job, and its objects go on working; one it no longer lists ended
// meanwhile. What the library cannot tell apart: a dispatcher at the same
// address that died and was started again while the program was
// disconnected on purpose (or died in the very moment the program
// disconnected) is taken for the one the program left, and the objects of
// its old jobs serve its new jobs of the same ids. Nothing in the protocol
// tells a dispatcher started again from the one before it.
//
// Data operations return their error record and take an optional request
// last (see Orvapi_manager_t). Once the job has ended, or has taken a stop
// (stop succeeded, or its request was waited for with success), every data
// operation and wait_for_state gives 33 and sends nothing. A job object is
// used by one thread at a time.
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
  // dispatcher yet takes the stop as soon as it registers, and the call
  // waits for that (the manager's other calls are served meanwhile); 33
  // when the job ends first, 5 when the connection is lost. With a request
  // the call gives 0 at once and the request completes in the same way:
  // pass one where a job may never register. Freeing the job (this object
  // or another object of the job) before it has registered takes the stop
  // back: its request completes with 33 at once, saying whose free it was,
  // and the job is ended through the dispatcher.
  Orvapi_error_t stop (Orvapi_request_t *request = nullptr);
  // Not supported: 110 for a valid date (is_valid's code for another),
  // nothing sent.
  Orvapi_error_t reset_model_end_date (const Orvapi_time_moment_t &date, Orvapi_request_t *request = nullptr);

  // 0 while the manager is not connected.
  int is_job_started () const;
  int is_job_ended () const;
  // Blocks until the job has started (or ended). 6 when the manager is not
  // connected; 5 when the connection is lost or closed after the wait began
  // (also when a connect follows before the waiting thread looks again). A job that this
  // manager did not launch and has not seen is first looked up in the
  // dispatcher's queue: 35 at once when the dispatcher holds no such job
  // (a queued job is waited for). That question waits at most 3 s for the
  // dispatcher and keeps no other call of the manager waiting; the job's
  // start ends it at once, and without an answer the wait goes on.
  Orvapi_error_t wait_for_start ();
  // Blocks until the job is in the wanted state; 33 when it ends first, 5
  // when the connection is lost or closed after the wait began (also when a
  // connect follows before the waiting thread looks again). A value that is
  // no job state (ORVN_STATE_INVALID among them) gives 46 at once. Any number of threads may wait for one job at once, through one
  // object or several: each sees every change of state made after its wait
  // began. The job's state is asked at the start and at each of its changes
  // of state; a job that does not answer that question within 30 s is
  // asked again at its next change (the question keeps no other call of
  // the manager waiting).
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
