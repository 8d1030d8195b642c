#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Orvapi.h"
#include "api/iface/rmt_peer_interfaces.h"
#include "api/job/job_record.h"
#include "api/job/start_look.h"
#include "api/manager/client_link.h"
#include "foundation/vocabulary/rmt_error_codes.h"

// The hidden record of an Orvapi_job_t: the interface to the job, the job's
// two requesters and the job id, a weak reference to the client of the
// manager that made it, and the job's record, which every object of the
// same life of the job id on that manager shares (job_record.h).
//
// Every operation that needs the client runs inside with_client: the client
// is held for the operation's duration, and once the manager has been freed
// the operation fails with RMT_ERROR_DISPATCHER_IS_DOWN (83) without touching
// anything of it. Then one answer decides whether the object may act
// (may_act), from the life the record holds and the connection, in this
// order: 83 once the manager has gone over to another dispatcher (the life
// is over, left: the job of the same id there is another job); the send
// rules' 61 or 83 while the manager is not connected; 33 once the life is
// over otherwise (the text says why); 33 once the job has taken a stop. The
// object sends nothing then: what reached the job meanwhile would end in
// whatever way its going happened to give. The requesters send through the
// job's record the same way.
//
// Ownership: the record owns the interface and the requesters; the exported
// object owns the record. A job is used by one thread at a time; its
// requests must be waited for or destroyed before it is freed.
class job_impl_t
{
public:
  std::unique_ptr<rmt_iface_to_job_for_external_client_t> job_interface;
  Orvapi_well_data_requester_t *well_data_requester = nullptr;
  Orvapi_static_data_requester_t *static_data_requester = nullptr;
  int32_t job_id = -1;
  std::weak_ptr<client_link_t> client;
  // Shared by every object of the life on its manager; never null.
  job_record_p record;
  // The request numbers of the stops asked through this object with a
  // request: when a free takes back a kept stop, its caller is told whose
  // free it was. A job is used by one thread at a time.
  std::vector<int32_t> stops_with_request;

  // A job object for the id (0 or more); nothing is sent.
  static Orvapi_job_t *make_job (int32_t job_id, const client_link_p &client);
  // When the connection is up and the life is not over: a job that was
  // asked to stop before it registered and has not registered since is
  // killed through the dispatcher (it would otherwise run on unseen),
  // without waiting for the dispatcher's answer, and the requests of the
  // stops kept for it complete with 33; a job that runs is waited for until
  // it has ended (or the connection is lost or closed). Then frees the
  // requesters, the interface, the record and the object. Null is ignored.
  static void free_job (Orvapi_job_t *job);
  // For a wait on the job's start: OK when the job is known, was launched
  // through this client, or the dispatcher runs or holds it (then the life
  // starts, or keeps that its dispatcher held it), or the dispatcher cannot
  // tell in time; RMT_ERROR_TASK_NOT_STARTED (35) when the dispatcher
  // neither runs nor holds a job that is not known either: it was never
  // issued there (or has long gone), and nothing would ever start it. The
  // look (start_look.h) waits at most own_question::dispatcher_answer_ms
  // for its answers, and the job's start notification ends it at once;
  // without an answer the caller's wait goes on, and takes the answers
  // when they come (`look` keeps them).
  rmt_error_t check_issued (rmt_external_client_t &client, start_look_t &look) const;
  // The waits for the start and the end of the object's life from mark
  // `since` (rmt_job_tracker_t::wait_life_started, wait_life_ended). A wait
  // that goes own_question::notice_recheck_ms without the notice asks for
  // what the notice would have told, and waits on: for the start, what a
  // look at the dispatcher's running jobs and queue says (start_look.h),
  // asked every own_question::notice_recheck_ms whether or not the looks
  // before (`look`, with one check_issued asked) have been answered, their
  // answers counting however late they come: the job runs; or, once the
  // dispatcher's queue no longer holds a job it is known to have held, it
  // ended (whoever launched it) without this client hearing of its start
  // or its end, and its life ends as the end notice would have ended it
  // (the requests kept for it end with 33);
  // a job the dispatcher is not known to have ever held, which it neither
  // runs nor holds, ends the wait with 35, as check_issued would have: the
  // life stays as it is. For the end, the job's state, which the dispatcher
  // answers with 33 once the job has gone (the answer handler then ends the
  // life). So the waits depend on no notice: each ends, at the latest, a
  // few looks after what it waits for has happened, once the dispatcher
  // answers one of them.
  rmt_error_t wait_started (rmt_external_client_t &client, rmt_job_tracker_t::mark_t since, start_look_t &look);
  rmt_error_t wait_ended (rmt_external_client_t &client, rmt_job_tracker_t::mark_t since);

  static job_impl_t &of (Orvapi_job_t &job) { return *job.impl; }
  static const job_impl_t &of (const Orvapi_job_t &job) { return *job.impl; }

  // Runs call (client, job interface) with the client held, once may_act
  // lets it.
  template <class Call>
  rmt_error_t with_client (Call &&call)
  {
    return with_client_held ([this, &call] (rmt_external_client_t &held, rmt_iface_to_job_for_external_client_t &iface) {
      rmt_error_t may = may_act (held);
      if (!may.ok ())
        return may;
      return std::forward<Call> (call) (held, iface);
    });
  }

  // The same whatever the job did: for freeing.
  template <class Call>
  rmt_error_t with_client_held (Call &&call)
  {
    client_link_p held = client.lock ();
    if (!held)
      return manager_freed_error ();
    return std::forward<Call> (call) (held->client (), *job_interface);
  }

  // Whether the object may act on its job now (see the class comment).
  rmt_error_t may_act (rmt_external_client_t &client) const;
  // The life the object belongs to, as the client's job tracker sees it.
  rmt_job_tracker_t::life_view_t look (rmt_external_client_t &client) const
  {
    return client.get_job_tracker ().look (record->life);
  }

  // The job's number as the answer handler keeps it: the id, -1 for a
  // negative id.
  int32_t handler_job () const { return job_id < 0 ? -1 : job_id; }

  static rmt_error_t manager_freed_error ();
  static rmt_error_t other_dispatcher_error ();
  static rmt_error_t stopped_job_error ();
  // 33, saying why the life is over.
  rmt_error_t ended_for_object_error (rmt_job_tracker_t::life_end_t why) const;
};
