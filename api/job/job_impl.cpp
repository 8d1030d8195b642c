#include "api/job/job_impl.h"

#include "api/requesters/static_data_requester_impl.h"
#include "api/requesters/well_data_requester_impl.h"

Orvapi_job_t *job_impl_t::make_job (int32_t job_id, const client_link_p &client)
{
  auto impl = std::make_unique<job_impl_t> ();
  impl->job_id = job_id;
  impl->client = client;
  impl->job_interface = std::make_unique<rmt_iface_to_job_for_external_client_t> (client->sender (), job_id);
  impl->well_data_requester = well_data_requester_impl_t::create (impl.get ());
  impl->static_data_requester = static_data_requester_impl_t::create (impl.get ());
  Orvapi_job_t *job = new Orvapi_job_t ();
  job->impl = impl.release ();
  return job;
}

void job_impl_t::free_job (Orvapi_job_t *job)
{
  if (!job)
    return;
  job_impl_t *impl = job->impl;
  // Freeing goes on whether or not the client is still there to wait with.
  (void) impl->with_client_held ([impl] (rmt_external_client_t &client, rmt_iface_to_job_for_external_client_t &) {
    rmt_job_tracker_t &jobs = client.get_job_tracker ();
    if (client.is_connected () && jobs.is_job_known (impl->handler_job ()))
      (void) jobs.wait_job_ended (impl->handler_job ());
    return rmt_error_t ();
  });
  well_data_requester_impl_t::free (impl->well_data_requester);
  static_data_requester_impl_t::free (impl->static_data_requester);
  impl->job_interface.reset ();
  impl->job_id = -1;
  delete impl;
  job->impl = nullptr;
  delete job;
}

rmt_error_t job_impl_t::manager_freed_error ()
{
  return rmt_error_t (RMT_ERROR_DISPATCHER_IS_DOWN, "the manager of this job has been freed");
}

rmt_error_t job_impl_t::stopped_job_error ()
{
  return rmt_error_t (RMT_ERROR_TASK_ENDED, "Task already ended: the job has been stopped");
}

void Orvapi::orvn_free_job (Orvapi_job_t *job)
{
  job_impl_t::free_job (job);
}
