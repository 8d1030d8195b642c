#pragma once

// A dispatcher on "another host" for the client's tests: our own dispatcher
// core on a thread of the test, with an engine that plays a remote
// dispatcher of the simulator as a client relies on it: its API version
// (learnt by registration, or by the older handshake of a dispatcher that
// predates registration), the list of running jobs (or no answer at all),
// authentication by crypted or clear password against its user table,
// queue names, default queue, version text and job start with output paths.
// It listens on an ephemeral TCP port or on a local socket.
//
// What the engine was sent is recorded under a lock for the test thread.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_engine.h"
#include "events/start_params.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/transport/rmt_manager_config.h"
#include "support/temp_folder.h"

namespace remote_dispatcher
{

// How the dispatcher behaves. Set before it starts.
struct script_t
{
  Orvapi_version_t api_version {0, 9};
  // Refuses the registration as unknown (29) and answers the older
  // handshake: the version check, the API version and the version text.
  bool predates_registration = false;
  std::string version_text = "4.3.0";
  // The jobs the job list names.
  std::vector<int32_t> running_jobs;
  // Events the dispatcher never answers (for example the job list, 19).
  std::set<int32_t> never_answered;
  // user -> password.
  std::map<std::string, std::string> users;
  std::vector<std::string> queues;
  std::string default_queue;
  int32_t next_job_id = 40;
};

// One authentication the dispatcher received: event 63 carries the clear
// password, 64 the crypted text.
struct authentication_t
{
  int32_t event_id = -1;
  std::string user_name;
  std::string secret;
};

// What the engine saw; shared by the engine (dispatcher thread) and the test.
class record_t
{
public:
  std::vector<authentication_t> authentications ();
  std::vector<int32_t> registered_actors ();
  std::vector<int32_t> departed_actors ();
  std::vector<rmt_start_params> started_jobs ();
  // Event ids that reached the engine, in order.
  std::vector<int32_t> received_ids ();

private:
  friend class engine_t;
  std::mutex lock;
  std::vector<authentication_t> authentication_list;
  std::vector<int32_t> registered;
  std::vector<int32_t> departed;
  std::vector<rmt_start_params> started;
  std::vector<int32_t> received;
};

class engine_t : public rmt_server_engine
{
public:
  engine_t (script_t script, std::shared_ptr<record_t> record);

  rmt_error_t answer_own_event (rmt_event_t &event, rmt_server_connection_t &sender,
                                rmt_server_own_events_t &core) override;
  rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &sender) override;
  rmt_error_t list_job_ids (std::set<int32_t> &job_ids) override;
  rmt_error_t start_job (rmt_server_connection_t &sender, const rmt_start_params &params, int32_t &job_id,
                         std::string &stdout_path, std::string &stderr_path) override;
  rmt_error_t kill_job (rmt_event_t &event, int32_t job_id) override;
  void on_actor_registered (rmt_server_connection_t &record) override;
  void on_actor_disconnected (rmt_server_connection_t &record) override;

private:
  script_t script;
  std::shared_ptr<record_t> record;

  // Records the event; false when the script never answers it.
  bool note_received (int32_t id);
  rmt_error_t authenticate (int32_t id, const std::string &user, const std::string &password,
                            const std::string &secret);
};

enum class transport_t
{
  tcp,
  local_socket,
};

// The dispatcher on its thread; stops when destroyed. One test thread
// drives it.
class dispatcher_t
{
public:
  dispatcher_t (transport_t transport, script_t script);
  dispatcher_t (const dispatcher_t &) = delete;
  dispatcher_t &operator= (const dispatcher_t &) = delete;
  ~dispatcher_t ();

  // The configuration a client connects with (host and port, or the local
  // socket's name).
  rmt_manager_config_t client_config () const;
  record_t &seen () { return *record; }
  transport_t kind () const { return transport; }

private:
  transport_t transport;
  temp_folder folder;

public:
  // The dispatcher's log file.
  const std::string log_path = folder / "dispatcher.log";

private:
  std::shared_ptr<record_t> record = std::make_shared<record_t> ();
  rmt_manager_config_t config;
  std::string saved_runtime_folder;
  bool had_runtime_folder = false;
  rmt_stop_flag_t stop {0};
  std::unique_ptr<rmt_local_dispatcher_thread> thread;
};

} // namespace remote_dispatcher
