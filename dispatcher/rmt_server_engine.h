#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dispatcher/rmt_server_services.h"
#include "foundation/error_record.h"
#include "protocol/wire/actor_type.h"
#include "protocol/events/rmt_event.h"

class dispatcher_reporter;
class rmt_server_own_events_t;
struct rmt_start_params;
struct rmt_server_connection_t;

// What a dispatcher does beyond routing: events addressed to the dispatcher
// that it does not answer itself, job starts and kills, and the work of each
// loop turn. The dispatcher core (rmt_server) owns its engine and calls it on
// the dispatcher thread only; an engine takes no lock.
//
// An engine answers an event in handle_event by filling it and returning 0
// (the core writes it back to the sender), refuses it with any other code
// (the core sends an error answer), or returns RMT_ERROR_DISPATCHER_SKIP_MSG
// (34) to answer later, or never, through queue_delayed_event. Job
// notifications go out through queue_notification.
//
// The core sets `log` and attaches itself, as the services behind
// queue_delayed_event and queue_notification, before it first calls the
// engine; both live as long as the core.
class rmt_server_engine
{
public:
  rmt_server_engine () = default;
  rmt_server_engine (const rmt_server_engine &) = delete;
  rmt_server_engine &operator= (const rmt_server_engine &) = delete;
  // Frees nothing of the core.
  virtual ~rmt_server_engine ();

  // An event addressed to the dispatcher that the dispatcher does not
  // answer itself, from the actor of `sender`.
  virtual rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &sender) = 0;
  // An event that the dispatcher answers itself (registration, versions, job
  // list, ...), with the same results as handle_event; `core` answers it the
  // core's way. Base: core.handle (event, sender). An engine that plays
  // another dispatcher may answer differently before or after the core.
  virtual rmt_error_t answer_own_event (rmt_event_t &event, rmt_server_connection_t &sender,
                                        rmt_server_own_events_t &core);
  // Adds the ids of the jobs the engine knows.
  virtual rmt_error_t list_job_ids (std::set<int32_t> &job_ids) = 0;
  virtual rmt_error_t start_job (rmt_server_connection_t &sender, const rmt_start_params &params,
                                 int32_t &job_id, std::string &stdout_path, std::string &stderr_path)
    = 0;
  virtual rmt_error_t kill_job (rmt_event_t &event, int32_t job_id) = 0;
  // An actor has registered (or registered again) on `record`.
  virtual void on_actor_registered (rmt_server_connection_t &record) = 0;
  // The registered actor of `record` is going; the record is deleted after
  // the call.
  virtual void on_actor_disconnected (rmt_server_connection_t &record) = 0;
  // Once per loop turn, before the delayed events are sent. Base: nothing.
  virtual void on_loop_turn ();
  // Descriptors that the loop waits for besides its sockets, each a
  // handle that becomes readable when something the engine follows happens
  // (the pid descriptor of a child process, when it ends): asked every
  // turn. Base: none.
  virtual void add_wait_handles (std::vector<int> &handles);
  // One of those handles became readable; on_loop_turn follows in the same
  // turn. Base: nothing.
  virtual void on_wait_handle_ready (int handle);
  // A file the dispatcher writes (its log). Base: nothing.
  virtual void add_output_file (const std::string &path);
  // The user that started the actor, for log and error texts. Base: leaves
  // `user` empty.
  virtual void get_actor_user (rmt_actor_id_t actor_id, std::string &user);
  // The actor id of the simulator's main window. Base: -1 (none).
  virtual rmt_actor_id_t main_window_actor_id ();
  // The TCP port the dispatcher listens on, once bound (the chosen one when
  // port 0 was asked for); before the loop runs. Base: nothing.
  virtual void set_dispatcher_port (int32_t port);

  // The services of the core that runs the engine (not owned); called by
  // the core before it first calls the engine.
  void attach (rmt_server_services_t &core_services) { services = &core_services; }
  // Sends `event` to its peer_actor_id after the loop turn, shown as coming
  // from shown_sender; nothing before attach.
  void queue_delayed_event (rmt_event_p event, rmt_actor_id_t shown_sender);
  // Broadcasts a job notification to the clients after the loop turn;
  // nothing before attach.
  void queue_notification (int32_t type, int32_t job_id);

  // The dispatcher log; null until the core opens it.
  dispatcher_reporter *log = nullptr;

private:
  rmt_server_services_t *services = nullptr;
};
