#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_engine.h"
#include "events/dispatcher_value_types.h"
#include "foundation/clock_services.h"
#include "foundation/process_launcher.h"
#include "protocol/wire/actor_type.h"

// One actor that listens to job updates: every kind of update is queued for
// it until it asks for them (RMT_EVENT_GET_DISPATCHER_UPDATES); they are
// then sent as further answers to its listening request.
struct qstat_listener_t
{
  rmt_actor_id_t actor_id = rmt_no_actor_id;
  // A bit set over qstat_update_type_t: all six kinds.
  int32_t update_kinds = 63;
  // The number of the listening request.
  int32_t request_number = -1;
  std::vector<qstat_update_t> pending;
};

// The engine of the in-process dispatcher: a job queue on the local machine.
// It starts simulation jobs and the simulator's GUI windows as child
// processes of the executable, gives each a job id from one counter (0, 1,
// ...), expects it to register with that id as its external job id (so that
// its actor id is rmt_actor_id_of_job of it, protocol/wire/actor_type.h),
// follows it until its process exits, tells the clients and the main window
// when jobs start and end, keeps queue listeners supplied, and answers the
// main window's questions.
//
// Events it serves (those with role bit 12): start job (50, 51), kill job
// (53), features (70), queue listening (129, 130), the main window's id
// (133), GUI windows (156), the dispatcher's files (157) and an actor's
// process id (170). Other queue-manager events (bit 10) get
// RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE, anything else
// RMT_ERROR_UNSUPPORTED_EVENT.
//
// A job that exits before it registers ends with RMT_NOTIFICATION_TASK_ENDED
// like any other. The end of an actor that is no job (a client, a
// document) is told to the main window only; with none connected it is
// told to nobody. Only the registered main window may ask for GUI windows.
// When the manager is destroyed, processes that still run get a short grace
// period (shutdown_grace_ms) to end and are then killed.
//
// Ownership: the manager owns the started processes (one record each, with
// its state), the pending GUI-window requests and the listeners; the
// dispatcher core owns the manager.
// Thread safety: the dispatcher thread alone calls it (construction and
// destruction aside); nothing is locked.
class rmt_local_queue_manager : public rmt_server_engine
{
public:
  // What the features event lists while a main window is connected.
  static constexpr const char *remote_gui_feature = "launching_job_via_remote_gui";
  static constexpr int32_t default_shutdown_grace_ms = 2000;

  explicit rmt_local_queue_manager (rmt_local_engine_settings_t settings);
  ~rmt_local_queue_manager () override;

  rmt_error_t handle_event (rmt_event_t &event, rmt_server_connection_t &sender) override;
  rmt_error_t list_job_ids (std::set<int32_t> &job_ids) override;
  // Starts the task parameters with "--no-gui" under the next job id.
  rmt_error_t start_job (rmt_server_connection_t &sender, const rmt_start_params &params, int32_t &job_id,
                         std::string &stdout_path, std::string &stderr_path) override;
  // Kills the process of the job, whether its actor is connected, has gone
  // or (a GUI window) has not registered yet; the end is noticed on the next
  // loop turn. RMT_ERROR_NO_SUCH_TASK (31) when no process has that job id.
  rmt_error_t kill_job (rmt_event_t &event, int32_t job_id) override;
  void on_actor_registered (rmt_server_connection_t &record) override;
  void on_actor_disconnected (rmt_server_connection_t &record) override;
  // GUI windows that ended or timed out before registering, then process
  // exits of the jobs. A process is looked at only once its pid descriptor
  // has become readable (every turn when it has none).
  void on_loop_turn () override;
  // The pid descriptors of the processes that have not been seen to end.
  void add_wait_handles (std::vector<int> &handles) override;
  void on_wait_handle_ready (int handle) override;
  void add_output_file (const std::string &path) override;
  rmt_actor_id_t main_window_actor_id () override;

  // Starts the executable with the completed command line
  // (completed_command_line, job_process_launch.h) and its standard output
  // and error in two files, which are created or emptied and added to the
  // dispatcher's files. With a model path of a model, saved data or pattern
  // file the files are its job base (input_output_setup.h) + ".log" and
  // ".err", in a results folder made for them; otherwise, or when they
  // cannot be opened, fallback_job_output_files. `process` gets a new holder
  // first. Errors: RMT_ERROR_CUSTOM (118) "Cannot find Orvane executable
  // file (...)"; RMT_ERROR_CANNOT_LAUNCH_PROCESS (74) when the results
  // folder cannot be made, the files cannot be opened or the process cannot
  // be started (with the launcher's message).
  rmt_error_t launch_process (const std::vector<std::string> &arguments, const std::string &model_path,
                              const std::string &queue_id, std::string &stdout_path, std::string &stderr_path,
                              started_process_info &process);

  // The port passed to started processes.
  void set_dispatcher_port (int32_t port) override { settings.port = port; }
  // How long destruction waits for running processes before killing them.
  void set_shutdown_grace_ms (int32_t milliseconds) { shutdown_grace_ms = milliseconds; }
  const std::vector<std::string> &output_files () const { return output_files_; }

private:
  // Where a started process stands with its actor:
  //   launched, gui_window_pending --(its actor registers)--> connected
  //   connected --(its connection closes)--> disconnected
  //   disconnected --(it registers again)--> connected
  // In any state the record goes when the process exits (a pending window
  // also when its time-out expires).
  enum class job_state_t
  {
    // Started by start_job; its actor has not registered yet.
    launched,
    // A GUI window started for the main window, whose request is answered
    // when the window registers.
    gui_window_pending,
    // The actor has registered and not gone since.
    connected,
    // The actor has gone while the process may still run.
    disconnected,
  };
  struct job_record_t
  {
    job_state_t state = job_state_t::launched;
    started_process_info process;
    // disconnected: the actor that went was a JOB.
    bool job_flag = false;
    // gui_window_pending: the window's time-out, and the main window's
    // request, addressed back to it.
    std::unique_ptr<timeout_timer> timer;
    rmt_event_p answer;
    // The process's pid descriptor has become readable: it has ended.
    bool end_signalled = false;
  };

  rmt_local_engine_settings_t settings;
  int32_t next_job_id = 0;
  // Every started process that has not been seen to end, by job id.
  std::map<int32_t, job_record_t> jobs;
  rmt_actor_id_t main_window_id = rmt_no_actor_id;
  std::vector<std::string> output_files_;
  std::map<rmt_actor_id_t, qstat_listener_t> queue_listeners;
  int32_t shutdown_grace_ms = default_shutdown_grace_ms;

  rmt_error_t start_gui_window (rmt_event_t &request, rmt_server_connection_t &sender);
  rmt_error_t listen (rmt_event_t &request, rmt_server_connection_t &sender);
  rmt_error_t send_updates (rmt_server_connection_t &sender);
  rmt_error_t answer_process_id (rmt_event_t &request);
  void answer_gui_window (int32_t job_id, job_record_t &window);
  // True when the window ended or timed out and has been answered with an
  // error.
  bool fail_gui_window_if_gone (int32_t job_id, job_record_t &window);
  // True when the job's process has ended (or its window failed) and what
  // follows from that has been sent: the record is to go.
  bool job_ended (int32_t job_id, job_record_t &job);
  // Whether the process of the record may have ended since the last look,
  // and has: reaped then. Without a pid descriptor it is looked at always.
  static bool process_ended (job_record_t &job);
  void queue_qstat_update (qstat_update_type_t kind, int32_t job_id);
  void on_actor_finished (rmt_actor_id_t actor_id, bool job_flag);
  void end_running_processes ();
  void report (int type, const char *format, ...) __attribute__ ((format (printf, 3, 4)));
};

// The engine maker of the local dispatcher thread: a new queue manager.
std::unique_ptr<rmt_server_engine> make_local_queue_manager (const rmt_local_engine_settings_t &settings);
