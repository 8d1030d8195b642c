#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Orvapi.h"
#include "api/iface/rmt_peer_interfaces.h"
#include "api/job/job_record.h"
#include "api/manager/client_link.h"
#include "foundation/vocabulary/rmt_error_codes.h"

// The hidden record of an Orvapi_job_t: the interface to the job, the job's
// two requesters and the job id, a weak reference to the client of the
// manager that made it, the dispatcher epoch the job belongs to, and the
// job's record, which every object of the same job on that manager and
// dispatcher shares (job_record.h).
//
// Every operation that needs the client runs inside with_client: the client
// is held for the operation's duration, and once the manager has been freed
// the operation fails with RMT_ERROR_DISPATCHER_IS_DOWN (83) without touching
// anything of it. So does every operation once the manager has moved to
// another dispatcher (rmt_external_client_t::get_dispatcher_epoch): the
// job belongs to the dispatcher the manager left, and the job of the same
// id on the new one is another job. Once the life of the job the object was
// made for is over (its record's, rmt_job_tracker_t::is_life_over), or the
// job has taken a stop, every operation fails with RMT_ERROR_TASK_ENDED (33)
// and sends nothing: the job has ended for the object, or is ending, and
// what reached it meanwhile would end in whatever way its going happened to
// give. The requesters send through the job's record the same way.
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
  uint64_t dispatcher_epoch = 0;
  // Shared by every object of the job on its manager; never null.
  job_record_p record;
  // The request numbers of the stops asked through this object with a
  // request: when a free takes back a kept stop, its caller is told whose
  // free it was. A job is used by one thread at a time.
  std::vector<int32_t> stops_with_request;

  // A job object for the id (0 or more); nothing is sent.
  static Orvapi_job_t *make_job (int32_t job_id, const client_link_p &client);
  // When the connection is up: a job that was asked to stop before it
  // registered and has not registered since is killed through the
  // dispatcher (it would otherwise run on unseen), without waiting for the
  // dispatcher's answer, and the requests of the stops kept for it complete
  // with 33; a job known as started is waited for until it has ended (or
  // the connection is lost). Then frees the requesters, the interface, the
  // record and the object. Null is ignored.
  static void free_job (Orvapi_job_t *job);
  // For a wait on the job's start: OK when the job is known, was launched
  // through this client, or the dispatcher's queue holds it (or the
  // dispatcher cannot tell); RMT_ERROR_TASK_NOT_STARTED (35) when the
  // dispatcher's queue does not hold a job that is not known either: it was
  // never issued there (or has long gone), and nothing would ever start it.
  // The question waits at most own_question::dispatcher_answer_ms, and the
  // job's start notification ends it at once; either way the caller's wait
  // goes on as if it had not been asked.
  static rmt_error_t check_issued (rmt_external_client_t &client, rmt_request_sender_t *sender, int32_t job);

  static job_impl_t &of (Orvapi_job_t &job) { return *job.impl; }
  static const job_impl_t &of (const Orvapi_job_t &job) { return *job.impl; }

  // Runs call (client, job interface) with the client held; 83 once the
  // manager was freed or has moved to another dispatcher, else 33 once the
  // job's life is over or it has taken a stop.
  template <class Call>
  rmt_error_t with_client (Call &&call)
  {
    return with_client_held ([this, &call] (rmt_external_client_t &held, rmt_iface_to_job_for_external_client_t &iface) {
      if (life_over (held))
        return ended_for_object_error ();
      if (record->stop_taken.load (std::memory_order_acquire))
        return stopped_job_error ();
      return std::forward<Call> (call) (held, iface);
    });
  }

  // The same whatever the job did: for freeing.
  template <class Call>
  rmt_error_t with_client_held (Call &&call)
  {
    rmt_error_t why;
    client_link_p held = hold_client (why);
    if (!held)
      return why;
    return std::forward<Call> (call) (held->client (), *job_interface);
  }

  // The client of the manager, held, while it serves the dispatcher of the
  // job; null once the manager was freed or has moved to another
  // dispatcher, with `why` (83).
  client_link_p hold_client (rmt_error_t &why) const;

  // Whether the job this object was made for has ended for it for good
  // (the job tracker's life of its id is over).
  bool life_over (rmt_external_client_t &client) const
  {
    return client.get_job_tracker ().is_life_over (handler_job (), record->life_since);
  }

  // The job's number as the answer handler keeps it: the id, -1 for a
  // negative id.
  int32_t handler_job () const { return job_id < 0 ? -1 : job_id; }

  static rmt_error_t manager_freed_error ();
  static rmt_error_t other_dispatcher_error ();
  static rmt_error_t stopped_job_error ();
  rmt_error_t ended_for_object_error () const;
};
