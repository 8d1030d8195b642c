// The exported manager: connection state, jobs, the dispatcher's version and
// queues, and job launches.

#include <cstdint>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/client/exported_error.h"
#include "api/client/exported_string.h"
#include "api/iface/own_question.h"
#include "api/request/request_handle_access.h"
#include "api/job/job_impl.h"
#include "api/manager/manager_impl.h"
#include "api/options/connection_options_record.h"
#include "api/start_params/start_params_access.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/transport/transport_factory.h"

namespace
{

// An answer step that copies an answered text into the caller's string (a
// null output is not written).
template <class Event>
typename Event::answer_callback_t copy_text (orvn_string Event::*text, Orvapi_string *output)
{
  return [text, output] (Event &answer) {
    if (output)
      *output = make_api_string (answer.*text);
    return rmt_error_t ();
  };
}

// Launches of this manager that a connect to the same dispatcher kept
// awaited (they had not registered when the manager disconnected): one the
// dispatcher's queue no longer holds has ended meanwhile, its end told to
// nobody. The queue is asked once and for a bounded time; without an answer
// they stay awaited.
void confirm_kept_launches (manager_impl_t &impl)
{
  rmt_job_tracker_t &jobs = impl.client ().get_job_tracker ();
  if (jobs.awaited_launches ().empty ())
    return;
  std::vector<int32_t> queued;
  rmt_error_t asked = own_question::ask_within (
    "the dispatcher's queue", own_question::dispatcher_answer_ms,
    [&] (rmt_request_handle_t *handle) { return impl.remote_queue_manager_interface->queue_job_ids (&queued, handle); });
  if (asked.ok ())
    jobs.end_launches_not_in (queued);
}

}

Orvapi_manager_t::Orvapi_manager_t () : impl (nullptr) {}

Orvapi_manager_t::~Orvapi_manager_t () = default;

Orvapi_error_t Orvapi_manager_t::connect_to_dispatcher (const Orvapi_connection_options_t &options)
{
  rmt_external_client_t &client = impl->client ();
  client.set_config (config_of (options));
  // Over TCP, also after a start of its own on the local socket.
  client.set_create_transport_function (get_create_transport_function ());
  const Orvapi_version_t required (0, 6);
  rmt_error_t connected = client.connect_to_dispatcher (&required);
  if (connected.ok ())
    confirm_kept_launches (*impl);
  return to_exported_error (connected);
}

void Orvapi_manager_t::disconnect ()
{
  impl->client ().disconnect ();
}

int Orvapi_manager_t::is_connected () const
{
  return impl->client ().is_connected () ? 1 : 0;
}

bool Orvapi_manager_t::is_connected_to_main_window () const
{
  return impl->client ().main_window_actor_id != rmt_no_actor_id;
}

bool Orvapi_manager_t::is_local_dispatcher () const
{
  return impl->client ().is_local_dispatcher;
}

Orvapi_error_t Orvapi_manager_t::get_job_by_id (int job_id, Orvapi_job_t *&job)
{
  job = nullptr;
  // A negative id is what a failed launch leaves: no dispatcher issues it.
  if (job_id < 0)
    return to_exported_error (
      rmt_error_t (RMT_ERROR_WRONG_JOB_ID, fmt::format ("Wrong job id: {} (job ids are 0 or more)", job_id)));
  job = job_impl_t::make_job (job_id, impl->link);
  return Orvapi_error_t ();
}

Orvapi_error_t Orvapi_manager_t::get_dispatcher_version (Orvapi_string *version, Orvapi_request_t *request)
{
  return to_exported_error (impl->server_interface->orvn_version (
    nullptr, copy_text (&rmt_event_orvn_version::version, version), request_handle_of (request)));
}

Orvapi_error_t Orvapi_manager_t::get_default_cluster_queue (Orvapi_string *queue_name, Orvapi_request_t *request)
{
  return to_exported_error (impl->remote_queue_manager_interface->get_default_queue (
    nullptr, copy_text (&rmt_event_get_default_queue::default_queue, queue_name), request_handle_of (request)));
}

Orvapi_error_t Orvapi_manager_t::get_cluster_queue_names (Orvapi_string **names, int *count,
                                                          Orvapi_request_t *request)
{
  if (!names || !count)
    return Orvapi_error_t (RMT_ERROR_WRONG_PARAM, "get_cluster_queue_names needs both the names and the count");
  // A list announced longer than the limit is not even decoded; this step
  // then refuses it before anything is allocated.
  auto fill = [names, count] (rmt_event_get_queues &answer) {
    const uint64_t answered = answer.answered_length (&rmt_event_get_queues::queue_names);
    if (answered > static_cast<uint64_t> (max_cluster_queue_names))
      return rmt_error_t (RMT_ERROR_ARRAY_LENGHT_MISMATCH,
                          fmt::format ("the dispatcher answered {} queue names; a client takes at most {}", answered,
                                       max_cluster_queue_names));
    const size_t size = answer.queue_names.size ();
    auto *array = new Orvapi_string[size];
    for (size_t i = 0; i < size; i++)
      array[i] = make_api_string (answer.queue_names[i]);
    *names = array;
    *count = static_cast<int> (size);
    return rmt_error_t ();
  };
  return to_exported_error (impl->remote_queue_manager_interface->get_queues (
    rmt_out<Orvapi_string> (nullptr, max_cluster_queue_names), fill, request_handle_of (request)));
}

Orvapi_error_t Orvapi_manager_t::launch_job (const Orvapi_start_params_t &params, int *job_id,
                                             Orvapi_request_t *request)
{
  return launch_job__get_std_out_err (params, job_id, nullptr, nullptr, request);
}

Orvapi_error_t Orvapi_manager_t::launch_job__get_std_out_err (const Orvapi_start_params_t &params, int *job_id,
                                                              Orvapi_string *std_out, Orvapi_string *std_err,
                                                              Orvapi_request_t *request)
{
  // A launch on a remote dispatcher completes the caller's parameters (the
  // record they own, not the object itself): callers rely on seeing the
  // default queue and node count 1 afterwards.
  start_params_record_t &record = start_params_record_of (const_cast<Orvapi_start_params_t &> (params));
  if (record.model_path.empty ())
    return Orvapi_error_t (RMT_ERROR_MODEL_NOT_SPECIFIED);
  if (!impl->client ().is_local_dispatcher)
    {
      if (record.queue_name.empty ())
        {
          // Asked without the caller's request, for a bounded time; a
          // failure leaves the queue empty and the launch goes on.
          orvn_string queue;
          rmt_error_t asked = own_question::ask_within (
            "the dispatcher's default queue", own_question::dispatcher_answer_ms,
            [&] (rmt_request_handle_t *handle) {
              return impl->remote_queue_manager_interface->get_default_queue (&queue, nullptr, handle);
            });
          if (asked.ok ())
            record.queue_name = queue.c_str ();
        }
      if (record.node_count == 0)
        record.node_count = 1;
    }
  // The launched job is issued before it registers: a stop asked meanwhile
  // waits for it, and a wait for its start needs no question.
  rmt_job_tracker_t *jobs = &impl->client ().get_job_tracker ();
  auto answer_step = [job_id, std_out, std_err, jobs] (rmt_event_start_job_get_stdouterr &answer) {
    if (answer.new_job_id >= 0)
      jobs->mark_job_launched (answer.new_job_id);
    if (job_id)
      *job_id = answer.new_job_id;
    if (std_out)
      *std_out = make_api_string (answer.new_job_stdout);
    if (std_err)
      *std_err = make_api_string (answer.new_job_stderr);
    return rmt_error_t ();
  };
  return to_exported_error (impl->remote_queue_manager_interface->start_job_get_stdouterr (
    record.make_rmt_start_params (), nullptr, nullptr, nullptr, answer_step, request_handle_of (request)));
}
