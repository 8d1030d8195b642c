#pragma once

// The in-process dispatcher set-up of the round-trip benchmarks: the
// dispatcher on its thread, a job connection (actor 12) that answers "objects
// count" at once on its receiver thread, and a registered client connection
// that knows the job; over loopback TCP or the local socket. Also the call
// they make (blocking, or 64 outstanding through request handles) and the
// size of its frames. Header-only, for bench programs; a set-up is used by
// one thread and reports a failed start in `failure`.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/client/init_api_library.h"
#include "bench/support/frame_size.h"
#include "bench/support/must_succeed.h"
#include "bench/support/raw_relay.h"
#include "bench/support/scratch_folder.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "events/gui_ext_api_events.h"
#include "events/job_control_events.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/connection/rmt_connection.h"
#include "protocol/events/rmt_message.h"
#include "protocol/wire/wire_frame.h"

namespace bench_support
{

constexpr rmt_actor_id_t job_actor_id = 12;
constexpr int outstanding_count = 64;
constexpr int32_t answered_count = 7;

// The network and the event groups, once per process.
inline void prepare_library ()
{
  init_api_library ();
}

// The serving side's split: a plain incoming event other than an error or a
// notification is a request.
class serving_separator final : public rmt_event_separator_t
{
public:
  bool is_for_answer_handler (bool incoming, const rmt_event_t &event) const override
  {
    if (event.has_answer_flag)
      return static_cast<const rmt_answer_flag_event_t &> (event).is_answer;
    return event.id == RMT_EVENT_ERROR || event.id == RMT_EVENT_NOTIFICATION || !incoming;
  }
};

// A job that answers "objects count" at once, on its receiver thread.
class answering_job final : public rmt_request_handler_t
{
public:
  answering_job () { role_mask = rmt_role_bits ({9}); }

  void on_request_queued () override
  {
    while (rmt_event_p request = request_queue.take (std::chrono::milliseconds (0)))
      {
        if (auto *count = dynamic_cast<rmt_event_get_objects_count *> (request.get ()))
          count->objects_count = answered_count;
        must_succeed (send_answer (std::move (request), rmt_error_t ()), "send_answer");
      }
  }
};

// The measured call's event, its answer bound to `count`.
inline rmt_event_p objects_count_request (int32_t *count)
{
  auto request = std::make_unique<rmt_event_get_objects_count> ();
  request->objects_count_out = count;
  return request;
}

// The bytes of the frame that carries the call's request (its answer has
// the same variables, so the same size).
inline size_t call_frame_size ()
{
  rmt_event_get_objects_count event;
  event.peer_actor_id = job_actor_id;
  event.objects_count = answered_count;
  return frame_size_of (event);
}

// One blocking call from `client` to the job; false on any failure.
inline bool blocking_call (rmt_connection_t &client, bool require_registered)
{
  int32_t count = 0;
  rmt_event_p event = objects_count_request (&count);
  rmt_actor_id_t peer = job_actor_id;
  return client.send_event (peer, event, nullptr, require_registered, -1).ok () && count == answered_count;
}

// `outstanding_count` calls sent with request handles, then waited for all.
inline bool outstanding_calls (rmt_connection_t &client, bool require_registered)
{
  std::vector<int32_t> counts (outstanding_count, 0);
  std::vector<rmt_request_handle_t> handles (outstanding_count);
  std::vector<rmt_request_handle_t *> pointers;
  for (int i = 0; i < outstanding_count; ++i)
    {
      rmt_event_p event = objects_count_request (&counts[static_cast<size_t> (i)]);
      rmt_actor_id_t peer = job_actor_id;
      if (!client.send_event (peer, event, &handles[static_cast<size_t> (i)], require_registered, -1).ok ())
        return false;
      pointers.push_back (&handles[static_cast<size_t> (i)]);
    }
  bool answered = rmt_request_handle_t::wait_all (pointers.data (), outstanding_count, nullptr).ok ();
  for (rmt_request_handle_t &handle : handles)
    handle.release ();
  for (int32_t count : counts)
    answered = answered && count == answered_count;
  return answered;
}

// The in-process dispatcher on its thread (the local queue manager as its
// engine), a job connection registered as job 12 that answers at once, and
// a registered client connection that knows the job.
class dispatcher_setup
{
public:
  std::string failure;

  explicit dispatcher_setup (stream_kind_t kind)
  {
    rmt_manager_config_t config;
    config.port = 0;
    if (kind == stream_kind_t::local_socket)
      {
        config.port = -1;
        config.second_address = make_local_pipe_name ();
      }
    thread = std::make_unique<rmt_local_dispatcher_thread> (&stop, "", folder.folder + "/dispatcher.log",
                                                            config, 10);
    rmt_error_t prepared = thread->prepare ();
    if (!prepared.ok () || thread->start () != 0)
      {
        failure = std::string ("dispatcher: ") + prepared.description ();
        thread.reset ();
        return;
      }
    if (kind == stream_kind_t::tcp)
      {
        config.host = "127.0.0.1";
        config.port = thread->listening_port ();
      }
    address = config;
    job.attach_request_handler (&serving);
    for (rmt_connection_t *connection : {&job, &client})
      {
        connection->set_config (config);
        if (kind == stream_kind_t::local_socket)
          connection->set_create_transport_function (create_pipe_transport);
      }
    rmt_error_t joined = job.connect (job_actor_id, nullptr);
    rmt_error_t connected = joined.ok () ? client.connect (-1, nullptr) : joined;
    if (!connected.ok ())
      failure = std::string ("connect: ") + connected.description ();
    client.get_job_tracker ().mark_jobs_started ({job_actor_id});
  }
  ~dispatcher_setup ()
  {
    client.join_threads (true);
    job.join_threads (true);
    stop = 1;
    if (thread)
      thread->join (nullptr);
  }

  bool call () { return blocking_call (client, true); }
  bool call_outstanding () { return outstanding_calls (client, true); }

  // Where the dispatcher listens: host and port, or the pipe name.
  rmt_manager_config_t address;

private:
  scratch_folder_t folder;
  rmt_stop_flag_t stop {0};
  std::unique_ptr<rmt_local_dispatcher_thread> thread;
  answering_job serving;
  rmt_connection_t job {rmt_actor_type_t::JOB, std::make_unique<serving_separator> (), nullptr};
  rmt_connection_t client {rmt_actor_type_t::CLIENT, std::make_unique<rmt_external_client_event_separator_t> (),
                           nullptr};
};

} // namespace bench_support
