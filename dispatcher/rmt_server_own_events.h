#pragma once

#include "foundation/error_record.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/events/rmt_event.h"

class rmt_server;
class rmt_event_check_api_version;
class rmt_event_get_calc_jobs;
class rmt_event_register_actor;
class rmt_event_set_job_id;
struct rmt_server_connection_t;

// The events that the dispatcher answers itself (role bit 1): actor
// registration with its version checks and the only place where actor ids
// are handed out (a job id held by a connected actor is refused to any
// other), the two older registrations that stand in for it, the
// version queries, the list of running jobs, the sender's own actor id, and
// job notifications, which are queued for the broadcast after the loop turn.
//
// handle returns 0 when the event, filled in, is the answer;
// RMT_ERROR_DISPATCHER_SKIP_MSG (34) when nothing is answered; any other
// code is sent back as an error answer. A failed registration leaves the
// sender's record as it was.
//
// Belongs to its server (back pointer, not owned) and runs on the
// dispatcher thread only.
class rmt_server_own_events_t
{
public:
  explicit rmt_server_own_events_t (rmt_server &server_) : server (server_) {}

  rmt_error_t handle (rmt_event_t &event, rmt_server_connection_t &sender);

  // The dispatcher's API version (0.9) and the lowest API version of an
  // actor that it accepts (0.3).
  static Orvapi_version_t dispatcher_api_version ();
  static Orvapi_version_t lowest_actor_api_version ();

private:
  rmt_server &server;

  rmt_error_t register_actor (rmt_event_register_actor &event, rmt_server_connection_t &sender);
  // 114 (RMT_ERROR_WRONG_JOB_ID), naming the holder, when another
  // registered connection than the sender's holds the actor id.
  rmt_error_t check_id_free (rmt_actor_id_t actor_id, int32_t job_id, const rmt_server_connection_t &sender);
  rmt_error_t check_api_version (rmt_event_check_api_version &check, rmt_server_connection_t &sender);
  rmt_error_t set_job_id (rmt_event_set_job_id &event, rmt_server_connection_t &sender);
  rmt_error_t list_calc_jobs (rmt_event_get_calc_jobs &list);
};
