/*
 * The local dispatcher's engine: handle_event answers job-id queries from anyone and, for events
 * carrying the local-queue role bit, starts and kills job processes, launches GUI windows for the
 * registered main window and serves qstat listeners. Each started process gets a job_record_t in
 * jobs under an id taken from next_job_id; registration moves it to connected, a closed connection
 * to disconnected, and on_loop_turn erases it once job_ended sees the process gone or the window
 * fail. Results reach peers as delayed events and notifications queued through the base, and qstat
 * changes wait in each listener's pending list until it asks through send_updates. main_window_id
 * holds the single registered main window and gates GUI window requests.
 */
#include "dispatcher/rmt_local_queue_manager.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "dispatcher/dispatcher_reporter.h"
#include "dispatcher/job_process_launch.h"
#include "dispatcher/rmt_server_connection.h"
#include "dispatcher/typed_event.h"
#include "events/dispatcher_job_events.h"
#include "events/dispatcher_queue_events.h"
#include "events/local_queue_events.h"
#include "foundation/message_catalogue.h"
#include "protocol/events/base_events.h"
#include "protocol/wire/event_ids.h"
#include "protocol/wire/actor_type.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// Bit positions in an event's role_bits: an event with the queue bit but without the local-queue
// bit is refused as not supported in a local queue rather than as unknown.
constexpr int32_t role_bit_local_queue = 12;
constexpr int32_t role_bit_queue = 10;

// Runs the handler on the event as its class; an event of another class
// under that id is not served here.
template <class T, class Handler>
rmt_error_t as (rmt_event_t &event, Handler handler)
{
  // The fallback runs when the event is not a T, so a mismatched class under a known id gives
  // RMT_ERROR_UNSUPPORTED_EVENT.
  return handle_as<T> (event, handler, [] (rmt_event_t &) { return rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT); });
}

}

rmt_local_queue_manager::rmt_local_queue_manager (rmt_local_engine_settings_t settings_)
  : settings (std::move (settings_))
{
}

rmt_local_queue_manager::~rmt_local_queue_manager ()
{
  end_running_processes ();
}

void rmt_local_queue_manager::end_running_processes ()
{
  // One deadline is shared by all jobs, so the grace is a total: an early job that uses it all
  // leaves 0 ms for the rest, which are then terminated without waiting.
  const int64_t deadline_us = monotonic_microseconds () + int64_t (shutdown_grace_ms) * 1000;
  for (auto &[job_id, job] : jobs)
    {
      // Records with no process record have nothing to wait for or end.
      if (!job.process.record)
        continue;
      const int64_t left_ms = std::max<int64_t> (0, (deadline_us - monotonic_microseconds ()) / 1000);
      wait_for_exit (*job.process.record, static_cast<int32_t> (left_ms));
      // Terminated after the wait whether or not it exited within it.
      terminate_started_process (job.process);
    }
}

void rmt_local_queue_manager::report (int type, const char *format, ...)
{
  // Without a log, reports are dropped; the format is translated before the arguments are applied.
  if (!log)
    return;
  va_list arguments;
  va_start (arguments, format);
  log->vreport (type, 1, translate_message (format), arguments);
  va_end (arguments);
}

rmt_error_t rmt_local_queue_manager::handle_event (rmt_event_t &event, rmt_server_connection_t &sender)
{
  // The one question of a queue system that a local queue answers too: the
  // jobs it holds (started, registered or not), so that a client can tell
  // a job that has yet to register from one that was never issued.
  if (event.id == RMT_EVENT_QUEUE_JOB_IDS)
    return as<rmt_event_queue_job_ids> (event, [&] (rmt_event_queue_job_ids &query) {
      std::set<int32_t> job_ids;
      (void) list_job_ids (job_ids); // the local list cannot fail
      query.queue_job_ids.assign (job_ids.begin (), job_ids.end ());
      return rmt_error_t ();
    });
  // Checked only after the job-id query, which any sender may make.
  if (!rmt_has_role_bit (event.role_bits, role_bit_local_queue))
    return rmt_error_t (rmt_has_role_bit (event.role_bits, role_bit_queue) ? RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE
                                                                           : RMT_ERROR_UNSUPPORTED_EVENT);
  switch (event.id)
    {
    case RMT_EVENT_START_JOB:
      return as<rmt_event_start_job> (event, [&] (rmt_event_start_job &start) {
        std::string stdout_path, stderr_path;
        // The output paths are filled but not sent back for this event.
        return start_job (sender, start.script_params, start.new_job_id, stdout_path, stderr_path);
      });
    case RMT_EVENT_START_JOB_GET_STDOUTERR:
      return as<rmt_event_start_job_get_stdouterr> (event, [&] (rmt_event_start_job_get_stdouterr &start) {
        std::string stdout_path, stderr_path;
        rmt_error_t started = start_job (sender, start.script_params, start.new_job_id, stdout_path, stderr_path);
        // Filled from start_job's outputs whatever its result.
        start.new_job_stdout = orvn_string (stdout_path.c_str ());
        start.new_job_stderr = orvn_string (stderr_path.c_str ());
        return started;
      });
    case RMT_EVENT_KILL_JOB:
      return as<rmt_event_kill_job> (event,
                                     [&] (rmt_event_kill_job &kill) { return kill_job (kill, kill.job_id_to_kill); });
    case RMT_EVENT_GET_LOCAL_DISPATCHER_FEATURES:
      return as<rmt_event_get_local_dispatcher_features> (event, [&] (rmt_event_get_local_dispatcher_features &query) {
        // Rebuilt on each query: the remote GUI feature is listed only while a main window is
        // registered.
        query.features.clear ();
        if (main_window_id != rmt_no_actor_id)
          query.features.push_back (remote_gui_feature);
        return rmt_error_t ();
      });
    case RMT_EVENT_QSTAT_LISTEN:
      return listen (event, sender);
    case RMT_EVENT_GET_DISPATCHER_UPDATES:
      return send_updates (sender);
    case RMT_EVENT_GET_MAIN_WINDOW_ACTOR_ID:
      return as<rmt_event_get_main_window_actor_id> (event, [&] (rmt_event_get_main_window_actor_id &query) {
        query.actor_id = main_window_id;
        return rmt_error_t ();
      });
    case RMT_EVENT_START_GUI_WINDOW:
      return start_gui_window (event, sender);
    case RMT_EVENT_GET_LOCAL_DISPATHCER_LOGS:
      return as<rmt_event_get_local_dispathcer_logs> (event, [&] (rmt_event_get_local_dispathcer_logs &query) {
        query.log_file_paths = output_files_;
        return rmt_error_t ();
      });
    case RMT_EVENT_EXTERNAL_GET_GUI_DOCUMENT_PROCESS_ID:
      return answer_process_id (event);
    default:
      return rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
    }
}

rmt_error_t rmt_local_queue_manager::list_job_ids (std::set<int32_t> &job_ids)
{
  // A GUI window is a job once it has registered.
  for (const auto &[job_id, job] : jobs)
    if (job.state != job_state_t::gui_window_pending)
      job_ids.insert (job_id);
  return rmt_error_t ();
}

rmt_error_t rmt_local_queue_manager::start_job (rmt_server_connection_t &, const rmt_start_params &params,
                                                int32_t &job_id, std::string &stdout_path, std::string &stderr_path)
{
  std::vector<std::string> arguments = params.task_params;
  // Every job gets --no-gui after the caller's task parameters.
  arguments.push_back ("--no-gui");
  started_process_info process;
  // next_job_id is passed as text but only consumed on success: with next_job_id 7 and a failed
  // launch, the next start again uses 7.
  rmt_error_t launched =
    launch_process (arguments, params.model_path, std::to_string (next_job_id), stdout_path, stderr_path, process);
  if (!launched.ok ())
    return launched;
  job_id = next_job_id++;
  jobs[job_id].process = std::move (process);
  // Every current listener gets a NEW_JOB update for the new id.
  queue_qstat_update (qstat_update_type_t::NEW_JOB, job_id);
  return rmt_error_t ();
}

rmt_error_t rmt_local_queue_manager::kill_job (rmt_event_t &, int32_t job_id)
{
  auto job = jobs.find (job_id);
  // An unknown id gives RMT_ERROR_NO_SUCH_TASK; a known one keeps its record until on_loop_turn
  // sees the process end.
  if (job == jobs.end ())
    return rmt_error_t (RMT_ERROR_NO_SUCH_TASK);
  terminate_started_process (job->second.process);
  return rmt_error_t ();
}

rmt_error_t rmt_local_queue_manager::start_gui_window (rmt_event_t &event, rmt_server_connection_t &sender)
{
  auto *request = dynamic_cast<rmt_event_start_gui_window *> (&event);
  if (!request)
    return rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
  // Only the registered main window may open a GUI window; with none registered every request is
  // refused.
  if (main_window_id == rmt_no_actor_id || sender.actor_id != main_window_id)
    return rmt_error_t (RMT_ERROR_NOT_AUTHENTICATED);
  std::vector<std::string> arguments = request->cmd_args;
  // The child is told the main window's id after the caller's arguments.
  arguments.push_back ("--main-window-id=" + std::to_string (main_window_id));
  job_record_t window;
  window.state = job_state_t::gui_window_pending;
  std::string stdout_path, stderr_path;
  rmt_error_t launched = launch_process (arguments, request->file_to_open, std::to_string (next_job_id), stdout_path,
                                         stderr_path, window.process);
  if (!launched.ok ())
    return launched;
  // The timer starts at launch; on each loop turn fail_gui_window_if_gone checks it until the
  // window registers.
  create_timeout (window.timer, settings.gui_window_timeout);
  timeout_restart (*window.timer);
  // The request is kept as the answer, addressed back to the sender, and queued later either
  // filled in by answer_gui_window or turned into an error by fail_gui_window_if_gone.
  window.answer = request->clone ();
  window.answer->peer_actor_id = sender.actor_id;
  jobs.emplace (next_job_id++, std::move (window));
  // The request gets no answer now; the stored clone answers it later.
  return rmt_error_t (RMT_ERROR_DISPATCHER_SKIP_MSG);
}

void rmt_local_queue_manager::answer_gui_window (int32_t job_id, job_record_t &window)
{
  auto &answer = static_cast<rmt_event_start_gui_window &> (*window.answer);
  // The new window's actor id is derived from its job id.
  answer.new_actor_id = rmt_actor_id_of_job (job_id);
  answer.is_answer = true;
  queue_delayed_event (std::move (window.answer), rmt_dispatcher_actor_id);
  // Dropping the timer ends the timeout for this window.
  window.timer.reset ();
}

bool rmt_local_queue_manager::fail_gui_window_if_gone (int32_t window_job_id, job_record_t &window)
{
  std::string text;
  const std::string job_id = std::to_string (window_job_id);
  // An exit before registering is reported with the process's standard output; a timeout
  // terminates the process; with neither, the window is still waited for and false keeps the
  // record.
  if (process_ended (window))
    text = fmt::format (
      fmt::runtime (translate_message (
        "Gui window with id {} finished before connecting to main window, output is: '{}'. Please supply debug "
        "information to Orvane support (Main Window->Help->Zip Local Debug Info...)")),
      job_id, get_process_stdout (&window.process));
  else if (timeout_expired (*window.timer))
    {
      text = fmt::format (
        fmt::runtime (translate_message (
          "Gui window with id {} failed to connect to main window within {} seconds. Please consider increasing "
          "timeout for starting gui windows (Main Window->Settings->Options->Advanced->Timeout for Starting "
          "Windows). If Orvane executable is located on shared network drive, please consider moving it to local "
          "drive. Please also check you firewall settings for local connections. If this do not help to resolve "
          "the problem please supply debug information to Orvane support (Main Window->Help->Zip Local Debug "
          "Info...)")),
        job_id, static_cast<int> (timeout_seconds (*window.timer)));
      terminate_started_process (window.process);
    }
  else
    return false;
  report (report_message_type_error, "%s\n", text.c_str ());
  // The error answers the stored request; returning true makes on_loop_turn erase the record.
  queue_delayed_event (window.answer->make_error_answer (make_error_with_text (RMT_ERROR_CANNOT_LAUNCH_PROCESS, text)),
                       rmt_dispatcher_actor_id);
  return true;
}

rmt_error_t rmt_local_queue_manager::listen (rmt_event_t &event, rmt_server_connection_t &sender)
{
  return as<rmt_event_qstat_listen> (event, [&] (rmt_event_qstat_listen &request) {
    qstat_listener_t listener;
    listener.actor_id = sender.actor_id;
    listener.request_number = request.request_number;
    // Listening again replaces the listener and drops its pending updates; the answer is a
    // snapshot of the current job ids, each sent as NEW_JOB.
    queue_listeners[sender.actor_id] = std::move (listener);
    std::set<int32_t> job_ids;
    (void) list_job_ids (job_ids); // the local list cannot fail
    request.qstat_updates.clear ();
    for (int32_t job_id : job_ids)
      request.qstat_updates.push_back (qstat_update_t {qstat_update_type_t::NEW_JOB, job_id});
    return rmt_error_t ();
  });
}

rmt_error_t rmt_local_queue_manager::send_updates (rmt_server_connection_t &sender)
{
  auto entry = queue_listeners.find (sender.actor_id);
  // An actor that never listened gets an error naming it rather than an empty reply.
  if (entry == queue_listeners.end ())
    return make_error_with_text (
      RMT_ERROR_CUSTOM, fmt::format (fmt::runtime (translate_message (
                                       "actor '{}' is not added to qstat listeners but requested qstat updates")),
                                     rmt_actor_description (sender, "")));
  qstat_listener_t &listener = entry->second;
  // With nothing pending, nothing is queued.
  if (listener.pending.empty ())
    return rmt_error_t ();
  auto updates = std::make_unique<rmt_event_qstat_listen> ();
  // Pending updates move into one event that carries the request_number from the listen request,
  // and the list is left empty.
  updates->qstat_updates = std::move (listener.pending);
  listener.pending.clear ();
  updates->request_number = listener.request_number;
  updates->peer_actor_id = sender.actor_id;
  queue_delayed_event (std::move (updates), rmt_dispatcher_actor_id);
  return rmt_error_t ();
}

rmt_error_t rmt_local_queue_manager::answer_process_id (rmt_event_t &event)
{
  return as<rmt_event_external_get_gui_document_process_id> (
    event, [&] (rmt_event_external_get_gui_document_process_id &query) {
      auto job = jobs.find (rmt_job_id_of_actor (query.requested_actor_id));
      // Only launched or connected jobs give a process id; pending windows, disconnected jobs and
      // unknown actors are refused alike.
      if (job == jobs.end ()
          || (job->second.state != job_state_t::launched && job->second.state != job_state_t::connected))
        return make_error_with_text (RMT_ERROR_CUSTOM, translate_message ("Cannot find specified process"));
      query.process_id = ::get_process_id (&job->second.process);
      return rmt_error_t ();
    });
}

void rmt_local_queue_manager::queue_qstat_update (qstat_update_type_t kind, int32_t job_id)
{
  // Every listener gets each update, in the order they are raised.
  for (auto &[actor_id, listener] : queue_listeners)
    listener.pending.push_back (qstat_update_t {kind, job_id});
}

void rmt_local_queue_manager::on_actor_registered (rmt_server_connection_t &record)
{
  if (record.actor_type == rmt_actor_type_t::MAIN_WINDOW)
    {
      // A second main window is logged and ignored entirely: none of its job handling or
      // notifications follow.
      if (main_window_id != rmt_no_actor_id)
        {
          report (report_message_type_error,
                  "internal error: more than one main window tries to connect to dispatcher. Main window id: %s, "
                  "another main window id: %s\n",
                  std::to_string (main_window_id).c_str (), std::to_string (record.actor_id).c_str ());
          return;
        }
      main_window_id = record.actor_id;
    }
  const int32_t job_id = rmt_job_id_of_actor (record.actor_id);
  // Actors whose job id has no record, such as processes not started here, skip straight to the
  // notification.
  if (auto entry = jobs.find (job_id); entry != jobs.end ())
    {
      job_record_t &job = entry->second;
      switch (job.state)
        {
        case job_state_t::gui_window_pending:
          // A pending window is answered and only now announced to listeners as NEW_JOB, then
          // falls through to connected.
          answer_gui_window (job_id, job);
          queue_qstat_update (qstat_update_type_t::NEW_JOB, job_id);
          break;
        case job_state_t::disconnected:
          // A reconnect returns early, so TASK_STARTED is not sent a second time.
          report (report_message_type_warning, "Actor with job id %s reconnected\n", std::to_string (job_id).c_str ());
          job.state = job_state_t::connected;
          return;
        case job_state_t::launched:
        case job_state_t::connected:
          break;
        }
      job.state = job_state_t::connected;
    }
  // TASK_STARTED goes out for each first registration of a job-type actor, whether or not it has a
  // record here.
  if (rmt_is_job_actor_type (record.actor_type))
    queue_notification (RMT_NOTIFICATION_TASK_STARTED, job_id);
}

void rmt_local_queue_manager::on_actor_disconnected (rmt_server_connection_t &record)
{
  if (record.actor_id == main_window_id)
    main_window_id = rmt_no_actor_id;
  // A disconnected live process only marks its record; its end is reported when job_ended sees it
  // gone, using the remembered job_flag.
  if (auto entry = jobs.find (record.job_id); entry != jobs.end ())
    {
      job_record_t &job = entry->second;
      if (job.state == job_state_t::launched || job.state == job_state_t::connected)
        {
          job.state = job_state_t::disconnected;
          job.job_flag = record.actor_type == rmt_actor_type_t::JOB;
          return;
        }
    }
  // Actors with no live record finish at once, except a main window, whose end clears
  // main_window_id only.
  if (record.actor_type != rmt_actor_type_t::MAIN_WINDOW)
    on_actor_finished (record.actor_id, record.actor_type == rmt_actor_type_t::JOB);
}

void rmt_local_queue_manager::on_actor_finished (rmt_actor_id_t actor_id, bool job_flag)
{
  // The actor stops listening, and a registered main window is told it finished.
  queue_listeners.erase (actor_id);
  if (main_window_id != rmt_no_actor_id)
    {
      auto finished = std::make_unique<rmt_event_actor_finished> ();
      finished->finished_actor_id = actor_id;
      finished->peer_actor_id = main_window_id;
      queue_delayed_event (std::move (finished), rmt_dispatcher_actor_id);
    }
  // A job's end goes out as a TASK_ENDED notification for its job id.
  if (job_flag)
    {
      queue_notification (RMT_NOTIFICATION_TASK_ENDED, rmt_job_id_of_actor (actor_id));
      return;
    }
  // Only a main window hears of other actors' ends: with none there is
  // nobody to tell.
  if (main_window_id == rmt_no_actor_id)
    return;
  auto ended = std::make_unique<rmt_event_notification> ();
  ended->notification = RMT_NOTIFICATION_TASK_ENDED;
  ended->peer_actor_id = main_window_id;
  // The notification is queued from the finished actor to the main window.
  queue_delayed_event (std::move (ended), actor_id);
}

void rmt_local_queue_manager::on_loop_turn ()
{
  for (auto entry = jobs.begin (); entry != jobs.end ();)
    entry = job_ended (entry->first, entry->second) ? jobs.erase (entry) : std::next (entry);
}

void rmt_local_queue_manager::add_wait_handles (std::vector<int> &handles)
{
  for (const auto &[job_id, job] : jobs)
    if (int handle = process_wait_handle (&job.process); handle >= 0)
      handles.push_back (handle);
}

void rmt_local_queue_manager::on_wait_handle_ready (int handle)
{
  for (auto &[job_id, job] : jobs)
    if (process_wait_handle (&job.process) == handle)
      job.end_signalled = true;
}

bool rmt_local_queue_manager::process_ended (job_record_t &job)
{
  // A process with a wait handle is polled only after the handle signalled; one without is polled
  // on every turn.
  if (!job.end_signalled && process_wait_handle (&job.process) >= 0)
    return false;
  // The flag is cleared before polling, so a false signal is not polled again until the handle
  // signals anew.
  job.end_signalled = false;
  return poll_process_exit (&job.process, nullptr);
}

bool rmt_local_queue_manager::job_ended (int32_t job_id, job_record_t &job)
{
  if (job.state == job_state_t::gui_window_pending)
    return fail_gui_window_if_gone (job_id, job);
  if (!process_ended (job))
    return false;
  switch (job.state)
    {
    case job_state_t::launched:
      // An actor that never registered ends here; one that did ends when
      // its connection closes.
      queue_qstat_update (qstat_update_type_t::JOB_EXITED_QSTAT, job_id);
      queue_notification (RMT_NOTIFICATION_TASK_ENDED, job_id);
      break;
    case job_state_t::connected:
      // The connection is still open: when it closes, the erased record makes
      // on_actor_disconnected report the end at once.
      queue_qstat_update (qstat_update_type_t::JOB_EXITED_QSTAT, job_id);
      break;
    case job_state_t::disconnected:
      // The connection closed earlier, so the end is reported now with the job_flag stored at
      // disconnection.
      on_actor_finished (rmt_actor_id_of_job (job_id), job.job_flag);
      queue_qstat_update (qstat_update_type_t::JOB_EXITED_QSTAT, job_id);
      break;
    case job_state_t::gui_window_pending:
      break;
    }
  // True makes on_loop_turn erase the record.
  return true;
}

void rmt_local_queue_manager::add_output_file (const std::string &path)
{
  // These paths are what the local dispatcher logs query returns; duplicates are kept.
  output_files_.push_back (path);
}

rmt_actor_id_t rmt_local_queue_manager::main_window_actor_id ()
{
  return main_window_id;
}

std::unique_ptr<rmt_server_engine> make_local_queue_manager (const rmt_local_engine_settings_t &settings)
{
  // Default maker for rmt_local_dispatcher_thread; the settings are copied into the engine.
  return std::make_unique<rmt_local_queue_manager> (settings);
}
