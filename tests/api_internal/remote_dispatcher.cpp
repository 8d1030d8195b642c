/*
 * Implements the test dispatcher's engine and the object that runs it on its own thread. The
 * dispatcher_t constructor fills a client config and gives the dispatcher thread a factory that
 * builds an engine_t from a copy of the script and the shared record. It then prepares the thread
 * to learn the bound port, and starts it; the destructor raises the stop flag and joins. Engine
 * methods run on the dispatcher thread: each event first passes note_received, which logs its id
 * and may drop it, then is answered from the script or handed to the core. The record's accessors
 * copy each list under the same lock, so the test thread reads a snapshot.
 */
#include "remote_dispatcher.h"

#include <gtest/gtest.h>

#include "dispatcher/rmt_server_connection.h"
#include "dispatcher/rmt_server_own_events.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "foundation/crypted_password.h"
#include "protocol/events/base_events.h"
#include "protocol/wire/event_ids.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace remote_dispatcher
{

namespace
{

// The copy is made while the lock is held, so the caller keeps a snapshot the dispatcher thread
// may go on appending to without a race.
template <class T>
std::vector<T> copy_under (std::mutex &lock, const std::vector<T> &list)
{
  std::lock_guard<std::mutex> guard (lock);
  return list;
}

}

std::vector<authentication_t> record_t::authentications ()
{
  return copy_under (lock, authentication_list);
}

std::vector<int32_t> record_t::registered_actors ()
{
  return copy_under (lock, registered);
}

std::vector<int32_t> record_t::departed_actors ()
{
  return copy_under (lock, departed);
}

std::vector<rmt_start_params> record_t::started_jobs ()
{
  return copy_under (lock, started);
}

std::vector<int32_t> record_t::received_ids ()
{
  return copy_under (lock, received);
}

engine_t::engine_t (script_t script_, std::shared_ptr<record_t> record_)
  : script (std::move (script_)), record (std::move (record_))
{
}

rmt_error_t engine_t::answer_own_event (rmt_event_t &event, rmt_server_connection_t &sender,
                                        rmt_server_own_events_t &core)
{
  // The id is logged before the skip check, so received_ids also lists events that got no answer.
  if (!note_received (event.id))
    return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
  switch (event.id)
    {
    case RMT_EVENT_REGISTER_ACTOR:
      {
        // Refusing the event as unsupported leads the client to the older handshake.
        if (script.predates_registration)
          return rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
        // The version fields are filled only after the core accepts the registration; on failure
        // the core's error is returned untouched.
        rmt_error_t registered = core.handle (event, sender);
        if (registered.ok ())
          {
            auto &registration = static_cast<rmt_event_register_actor &> (event);
            registration.dispatcher_api_version = script.api_version;
            registration.dispatcher_orvn_version = script.version_text;
          }
        return registered;
      }
    case RMT_EVENT_API_VERSION:
      static_cast<rmt_event_api_version &> (event).version = script.api_version;
      return rmt_error_t ();
    case RMT_EVENT_ORVN_VERSION:
      static_cast<rmt_event_orvn_version &> (event).version = orvn_string (script.version_text.c_str ());
      return rmt_error_t ();
    case RMT_EVENT_GET_CALC_JOBS:
      static_cast<rmt_event_get_calc_jobs &> (event).calc_jobs = script.running_jobs;
      return rmt_error_t ();
    case RMT_EVENT_CHECK_API_VERSION:
      {
        auto &check = static_cast<rmt_event_check_api_version &> (event);
        // Below the client's minimum the engine answers result 0 itself with no error; otherwise
        // the core decides.
        if (script.api_version < check.min_api_version)
          {
            check.result = 0;
            return rmt_error_t ();
          }
        return core.handle (event, sender);
      }
    default:
      return core.handle (event, sender);
    }
}

bool engine_t::note_received (int32_t id)
{
  std::lock_guard<std::mutex> guard (record->lock);
  record->received.push_back (id);
  // The push and the lookup happen under the record's lock.
  return script.never_answered.count (id) == 0;
}

rmt_error_t engine_t::authenticate (int32_t id, const std::string &user, const std::string &password,
                                    const std::string &secret)
{
  {
    std::lock_guard<std::mutex> guard (record->lock);
    // The attempt is recorded before the user check, so failed logins appear in the record too.
    record->authentication_list.push_back ({id, user, secret});
  }
  auto known = script.users.find (user);
  // An unknown user and a wrong password give the same error.
  if (known == script.users.end () || known->second != password)
    return rmt_error_t (RMT_ERROR_AUTHENTICATION_FAILED, "unknown user or wrong password");
  return rmt_error_t ();
}

rmt_error_t engine_t::handle_event (rmt_event_t &event, rmt_server_connection_t &sender)
{
  if (!note_received (event.id))
    return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
  switch (event.id)
    {
    case RMT_EVENT_AUTHENTICATE:
      {
        auto &clear = static_cast<rmt_event_authenticate &> (event);
        // The clear password serves both as the password checked and as the recorded secret.
        return authenticate (clear.id, clear.user_name, clear.password, clear.password);
      }
    case RMT_EVENT_AUTHENTICATE_BY_CRYPTED_PASSWORD:
      {
        auto &crypted = static_cast<rmt_event_authenticate_by_crypted_password &> (event);
        orvn_error_t status;
        std::string password;
        decrypt_password (status, crypted.crypted_password, password);
        // When decryption fails, a fixed text replaces the password, so the user check passes only
        // if the table maps this user to that same text; the crypted text is recorded either way.
        if (!status.ok ())
          password = "\x01 not decryptable";
        return authenticate (crypted.id, crypted.user_name, password, crypted.crypted_password);
      }
    case RMT_EVENT_GET_QUEUES:
      {
        auto &queues = static_cast<rmt_event_get_queues &> (event);
        for (const std::string &name : script.queues)
          queues.queue_names.emplace_back (name.c_str ());
        return rmt_error_t ();
      }
    case RMT_EVENT_GET_DEFAULT_QUEUE:
      static_cast<rmt_event_get_default_queue &> (event).default_queue = orvn_string (script.default_queue.c_str ());
      return rmt_error_t ();
    case RMT_EVENT_START_JOB_GET_STDOUTERR:
      {
        auto &start = static_cast<rmt_event_start_job_get_stdouterr &> (event);
        std::string out, err;
        // start_job fills the id and both local paths, which are then copied into the event's
        // string fields.
        rmt_error_t started = start_job (sender, start.script_params, start.new_job_id, out, err);
        start.new_job_stdout = orvn_string (out.c_str ());
        start.new_job_stderr = orvn_string (err.c_str ());
        return started;
      }
    default:
      // Every other event reaching this engine is refused as not supported.
      return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_REMOTE_QUEUE, "not played by the remote dispatcher");
    }
}

rmt_error_t engine_t::list_job_ids (std::set<int32_t> &job_ids)
{
  // Ids are added to what the set already holds, and repeated ids in running_jobs collapse to one.
  job_ids.insert (script.running_jobs.begin (), script.running_jobs.end ());
  return rmt_error_t ();
}

rmt_error_t engine_t::start_job (rmt_server_connection_t &, const rmt_start_params &params, int32_t &job_id,
                                 std::string &stdout_path, std::string &stderr_path)
{
  // The engine's own script copy is advanced: with the default 40 the first job gets id 40 and
  // paths /cluster/jobs/40.job.log and /cluster/jobs/40.job.err, the next gets 41.
  job_id = script.next_job_id++;
  stdout_path = "/cluster/jobs/" + std::to_string (job_id) + ".job.log";
  stderr_path = "/cluster/jobs/" + std::to_string (job_id) + ".job.err";
  std::lock_guard<std::mutex> guard (record->lock);
  record->started.push_back (params);
  return rmt_error_t ();
}

rmt_error_t engine_t::kill_job (rmt_event_t &, int32_t)
{
  // Killing is always refused.
  return rmt_error_t (RMT_ERROR_NOT_SUPPORTED_IN_REMOTE_QUEUE);
}

void engine_t::on_actor_registered (rmt_server_connection_t &connection)
{
  std::lock_guard<std::mutex> guard (record->lock);
  // Actor ids are kept in the order the thread reports them.
  record->registered.push_back (connection.actor_id);
}

void engine_t::on_actor_disconnected (rmt_server_connection_t &connection)
{
  std::lock_guard<std::mutex> guard (record->lock);
  record->departed.push_back (connection.actor_id);
}

dispatcher_t::dispatcher_t (transport_t transport_, script_t script) : transport (transport_)
{
  config.host = "127.0.0.1";
  // Port 0 lets the system choose a free port, read back after prepare.
  config.port = 0;
  if (transport == transport_t::local_socket)
    {
      // For the local socket the port is -1 and clients connect by the pipe name.
      config.port = -1;
      config.second_address = make_local_pipe_name ();
    }
  // The lambda holds a copy of the script and of the shared pointer, so every engine the factory
  // builds shares this record.
  auto seen = record;
  thread = std::make_unique<rmt_local_dispatcher_thread> (
    &stop, "", log_path, config, 10,
    [script, seen] (const rmt_local_engine_settings_t &) { return std::make_unique<engine_t> (script, seen); });
  // Failures are reported through gtest expectations, so the object is still constructed and the
  // test continues.
  rmt_error_t prepared = thread->prepare ();
  EXPECT_TRUE (prepared.ok ()) << prepared.description ();
  // Clients must connect to the port actually bound, known only after prepare.
  config.port = thread->listening_port ();
  EXPECT_EQ (thread->start (), 0);
}

dispatcher_t::~dispatcher_t ()
{
  // The flag handed to the thread tells it to stop; joining here keeps the record and temporary
  // folder alive until the thread has ended.
  stop = 1;
  thread->join (nullptr);
}

rmt_manager_config_t dispatcher_t::client_config () const
{
  return config;
}

} // namespace remote_dispatcher
