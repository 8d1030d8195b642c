// The exported job: each operation runs through the job's record while the
// manager's client lives (job_impl_t::with_client).

#include <cstring>

#include <fmt/format.h>

#include "api/client/exported_error.h"
#include "api/client/exported_string.h"
#include "api/iface/own_question.h"
#include "api/iface/rmt_request_arguments.h"
#include "api/job/job_impl.h"
#include "api/request/request_handle_access.h"
#include "protocol/wire/api_enumerations.h"
#include "foundation/vocabulary/error_catalogue.h"

using iface_t = rmt_iface_to_job_for_external_client_t;

namespace
{

// A date that is no real date is refused before anything is sent (a job
// could not read it, and would never answer): the code of
// Orvapi_time_moment_t::is_valid (87 to 92), with the date as given.
rmt_error_t check_date (const Orvapi_time_moment_t &date)
{
  const int code = date.is_valid ().id ();
  if (code == RMT_ERROR_OK)
    return rmt_error_t ();
  return rmt_error_t (code, fmt::format ("{}: {:04}-{:02}-{:02} {:02}:{:02}:{:02}", rmt_error_message (code),
                                         date.get_year (), int (date.get_month ()), date.get_day (), date.get_hour (),
                                         date.get_minute (), date.get_second ()));
}

// Runs one request method of the job interface.
template <class Send>
Orvapi_error_t send_to_job (job_impl_t &job, Send send)
{
  return to_exported_error (job.with_client ([&] (rmt_external_client_t &, iface_t &iface) { return send (iface); }));
}

// A state no job can be in would be waited for until the job ends, which a
// paused job never does: refused with RMT_ERROR_WRONG_PARAM (46).
rmt_error_t check_wanted_state (Orvapi_job_state_t wanted)
{
  if (std::strcmp (orvn_state_name (wanted), orvn_state_name (ORVN_STATE_INVALID)) != 0)
    return rmt_error_t ();
  return rmt_error_t (RMT_ERROR_WRONG_PARAM,
                      fmt::format ("{}: {} is no job state", rmt_error_message (RMT_ERROR_WRONG_PARAM), int (wanted)));
}
}

Orvapi_job_t::Orvapi_job_t () : impl (nullptr) {}

Orvapi_job_t::~Orvapi_job_t () = default;

Orvapi_error_t Orvapi_job_t::api_version (Orvapi_version_t *version, Orvapi_request_t *request)
{
  return send_to_job (*impl, [&] (iface_t &iface) { return iface.api_version (version, nullptr, request_handle_of (request)); });
}

Orvapi_error_t Orvapi_job_t::get_orvn_version (Orvapi_string *version, Orvapi_request_t *request)
{
  return send_to_job (*impl, [&] (iface_t &iface) {
    return iface.orvn_version (
      nullptr,
      [version] (rmt_event_orvn_version &answer) {
        if (version)
          *version = make_api_string (answer.version);
        return rmt_error_t ();
      },
      request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_job_t::check_compatibility ()
{
  return send_to_job (*impl, [] (iface_t &iface) {
    int32_t accepted = 0;
    rmt_error_t result = iface.check_api_version (Orvapi_version_t (0, 6), Orvapi::Orvapi_version (), &accepted, nullptr);
    if (!result.ok ())
      return result;
    if (accepted == 0)
      return rmt_error_t (RMT_ERROR_WRONG_API_VERSION);
    return rmt_error_t ();
  });
}

Orvapi_error_t Orvapi_job_t::current_step (int *step, Orvapi_request_t *request)
{
  return send_to_job (*impl, [&] (iface_t &iface) { return iface.current_step (step, request_handle_of (request)); });
}

Orvapi_error_t Orvapi_job_t::total_steps (int *steps, Orvapi_request_t *request)
{
  return send_to_job (*impl, [&] (iface_t &iface) { return iface.total_steps (steps, request_handle_of (request)); });
}

Orvapi_error_t Orvapi_job_t::get_time_moment (Orvapi_time_moment_request_type_t which, Orvapi_time_moment_t *moment,
                                              Orvapi_request_t *request)
{
  return send_to_job (*impl, [&] (iface_t &iface) {
    return iface.get_time_moment (which, moment ? &time_moment_of (*moment) : nullptr, request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_job_t::state (Orvapi_job_state_t *state, Orvapi_request_t *request)
{
  return send_to_job (*impl,
                      [&] (iface_t &iface) { return iface.state (rmt_enum_output (state), request_handle_of (request)); });
}

Orvapi_error_t Orvapi_job_t::run (const Orvapi_time_moment_t &date, Orvapi_request_t *request)
{
  rmt_error_t checked = check_date (date);
  if (!checked.ok ())
    return to_exported_error (checked);
  return send_to_job (*impl,
                      [&] (iface_t &iface) { return iface.run_to_date (time_moment_of (date), request_handle_of (request)); });
}

Orvapi_error_t Orvapi_job_t::stop (Orvapi_request_t *request)
{
  return to_exported_error (impl->with_client ([&] (rmt_external_client_t &client, iface_t &iface) {
    // The life and the tracker, not the object: a request may be waited
    // for after its job object was freed; the tracker lives as long as the
    // answer handler that applies the answer.
    rmt_request_handle_t *handle = request_handle_of (request);
    rmt_error_t sent = iface.stop (
      [life = impl->record->life, jobs = &client.get_job_tracker ()] (rmt_event_stop &) {
        jobs->take_stop (life);
        return rmt_error_t ();
      },
      handle);
    if (sent.ok () && handle)
      impl->stops_with_request.push_back (handle->request_number);
    return sent;
  }));
}

Orvapi_error_t Orvapi_job_t::reset_model_end_date (const Orvapi_time_moment_t &date, Orvapi_request_t *)
{
  rmt_error_t checked = check_date (date);
  if (!checked.ok ())
    return to_exported_error (checked);
  return Orvapi_error_t (RMT_ERROR_UNSUPPORTED_IN_API);
}

namespace
{

// What the life of the object's job says, through `known`, while the
// manager is connected to the job's dispatcher: 0 before; 1 once the life
// is over (the job started and ended, as far as the object can tell).
template <class Known>
int job_flag (const job_impl_t &impl, Known known)
{
  client_link_p held = impl.client.lock ();
  if (!held)
    return 0;
  rmt_external_client_t &client = held->client ();
  const rmt_job_tracker_t::life_view_t seen = impl.look (client);
  if (seen.end == rmt_job_tracker_t::life_end_t::left || !client.is_connected ())
    return 0;
  return seen.state == rmt_job_tracker_t::life_state_t::over || known (seen.state) ? 1 : 0;
}

}

int Orvapi_job_t::is_job_started () const
{
  return job_flag (*impl, [] (rmt_job_tracker_t::life_state_t state) {
    return state == rmt_job_tracker_t::life_state_t::running || state == rmt_job_tracker_t::life_state_t::ended;
  });
}

int Orvapi_job_t::is_job_ended () const
{
  return job_flag (*impl,
                   [] (rmt_job_tracker_t::life_state_t state) { return state == rmt_job_tracker_t::life_state_t::ended; });
}

Orvapi_error_t Orvapi_job_t::wait_for_start ()
{
  using life_state_t = rmt_job_tracker_t::life_state_t;
  client_link_p held = impl->client.lock ();
  // A freed manager is not connected.
  if (!held)
    return Orvapi_error_t (RMT_ERROR_NOT_CONNECTED);
  rmt_external_client_t &client = held->client ();
  rmt_job_tracker_t &jobs = client.get_job_tracker ();
  // The wait begins: a loss or close from now on ends it with 5.
  const rmt_job_tracker_t::mark_t since = jobs.mark ();
  const rmt_job_tracker_t::life_view_t seen = impl->look (client);
  // A dispatcher left behind says so.
  if (seen.end == rmt_job_tracker_t::life_end_t::left)
    return to_exported_error (job_impl_t::other_dispatcher_error ());
  if (!client.is_connected ())
    return Orvapi_error_t (RMT_ERROR_NOT_CONNECTED);
  if (seen.state == life_state_t::over)
    return to_exported_error (impl->ended_for_object_error (seen.end));
  if (seen.state == life_state_t::running || seen.state == life_state_t::ended)
    return Orvapi_error_t ();
  // Ends with 0 when the job ends before it registers (the queue manager
  // reports it ended).
  start_look_t look;
  if (!seen.launched)
    {
      rmt_error_t issued = impl->check_issued (client, look);
      if (!issued.ok ())
        return to_exported_error (issued);
    }
  return to_exported_error (impl->wait_started (client, since, look));
}

Orvapi_error_t Orvapi_job_t::wait_for_state (Orvapi_job_state_t wanted)
{
  rmt_error_t checked = check_wanted_state (wanted);
  if (!checked.ok ())
    return to_exported_error (checked);
  return to_exported_error (impl->with_client ([this, wanted] (rmt_external_client_t &client, iface_t &iface) {
    rmt_job_tracker_t &jobs = client.get_job_tracker ();
    const rmt_job_tracker_t::life_p &life = impl->record->life;
    // The wait begins: a loss or close from now on ends it with 5, also
    // when a connect follows before this thread looks again.
    const rmt_job_tracker_t::mark_t begun = jobs.mark ();
    for (;;)
      {
        // Taken before the job is asked: a change after the answer was
        // made, which the answer does not show, comes after the mark.
        const rmt_job_tracker_t::mark_t asked_at = jobs.mark ();
        int32_t current = ORVN_STATE_INVALID;
        rmt_error_t result = own_question::ask_within (
          "the job's state", own_question::simulator_answer_ms,
          [&] (rmt_request_handle_t *handle) { return iface.state (&current, handle); });
        // A loss or close since the wait began ends it, whatever the
        // question got: an answer may have come over a later connection.
        if (jobs.was_closed_since (begun))
          return jobs.closed_error ();
        if (result.ok () && current == wanted)
          return result;
        // A job too busy to answer in time is asked again at its next
        // change of state, and so is a job whose change of state has not
        // been told within own_question::notice_recheck_ms: its notice may
        // have been lost. A "connection lost" while this client's
        // connection holds is the job's: the dispatcher answers so what it
        // had passed on to a job whose connection closed before it
        // answered. The job is going; its end, or the next question, tells.
        if (!result.ok () && result.code != RMT_ERROR_WAIT_TIMEOUT && result.code != RMT_ERROR_CONNECTION_LOST)
          return result;
        result = jobs.wait_life_notification (RMT_NOTIFICATION_TASK_STATUS_CHANGED, life, asked_at,
                                              own_question::notice_recheck_ms);
        if (!result.ok () && result.code != RMT_ERROR_WAIT_TIMEOUT)
          return result;
      }
  }));
}

Orvapi_static_data_requester_t *Orvapi_job_t::get_static_data_requester ()
{
  return impl->static_data_requester;
}

Orvapi_well_data_requester_t *Orvapi_job_t::get_well_data_requester ()
{
  return impl->well_data_requester;
}
