#pragma once

#include "orvapi/Orvapi_connection_options.h"
#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_request.h"
#include "orvapi/Orvapi_start_params.h"
#include "orvapi/Orvapi_string.h"

class Orvapi_job_t;
class Orvapi_graphical_document_t;
class manager_impl_t;

// A client program's handle on one connection to a dispatcher: a remote one,
// or one that the manager starts on a thread of this process. Created by
// Orvapi::orvn_create_manager, freed by Orvapi::orvn_free_manager after every
// job and document made through it.
//
// Every data operation returns its error record and takes an optional
// request last: without one it blocks until the answer is applied, with one
// it returns once the event is queued (see Orvapi_request_t). Blocking calls
// through one manager run one at a time, also from several threads. connect,
// disconnect and the local-dispatcher starters must not run while other
// threads use the manager.
class ORVAPI_EXPORT Orvapi_manager_t
{
public:
  // Connects to the dispatcher the options name, registers, fetches its job
  // list and, when the options hold a user name, authenticates. Requires a
  // dispatcher API version of 0.6 or later. On failure nothing stays
  // connected, and nothing the manager knows of its jobs has changed,
  // whatever the dispatcher told meanwhile (Orvapi_job_t). An empty address
  // or a port outside 1-65535 gives 9 before anything is tried; a refused
  // or failed connect 10, its text naming the address, port and reason.
  // Waits for the dispatcher's answers at most 300 s for the registration
  // (registration_timeout_ms: a peer that accepts and never answers holds
  // the call that long), 6 s for the job list and 60 s for the
  // authentication; running out of time gives 100. A job list of more jobs
  // than a manager keeps running (65536, Orvapi_job_t) gives 113. After a
  // disconnect, a connect to the same dispatcher asks its queue (at most
  // 3 s) for the jobs launched through this manager that had not
  // registered. A connection still open is closed first, as by disconnect;
  // nothing the dispatcher it led to still sends reaches what the manager
  // learns of the next one. The local-dispatcher starts below connect the
  // same way.
  Orvapi_error_t connect_to_dispatcher (const Orvapi_connection_options_t &options);
  // Closes the connection; pending requests end with 5, and so do the waits
  // of job objects that began before. A dispatcher this manager started
  // keeps running until the manager is freed. The job objects are kept for
  // a connect to the same dispatcher (Orvapi_job_t).
  void disconnect ();
  // 1 while the connection is up, else 0.
  int is_connected () const;
  bool is_connected_to_main_window () const;
  bool is_local_dispatcher () const;

  // Makes a job object for a job id; nothing is sent. A negative id (what
  // a failed launch leaves) gives 114 and a null job. The caller frees the
  // job with Orvapi::orvn_free_job.
  Orvapi_error_t get_job_by_id (int job_id, Orvapi_job_t *&job);

  Orvapi_error_t get_dispatcher_version (Orvapi_string *version, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_default_cluster_queue (Orvapi_string *queue_name, Orvapi_request_t *request = nullptr);
  // The most queue names get_cluster_queue_names takes from a dispatcher.
  static constexpr int max_cluster_queue_names = 4096;
  // Allocates *names with array new (the caller frees it with array delete,
  // also when *count is 0). Both outputs are required. An answer of more
  // than max_cluster_queue_names names is refused with 97 before any name
  // is decoded or allocated; the outputs are then not written.
  Orvapi_error_t get_cluster_queue_names (Orvapi_string **names, int *count, Orvapi_request_t *request = nullptr);

  // Starts a simulation job; its id goes to *job_id when not null. Codes a
  // caller meets (the text says more):
  //   75 the model path is empty (nothing sent);
  //   83 the manager is not connected (never was, or disconnected);
  //    5 the connection was lost before the answer;
  //   from the library's own dispatcher (the one a manager starts), the
  //   text beginning with the event's name:
  //   118 its simulator path names no file ("Cannot find Orvane executable
  //       file (<path>)");
  //   74 the job could not be started: its results folder or output files
  //       cannot be made ("Cannot create directory <folder>."), the
  //       simulator cannot be run (with the system's reason), or the job
  //       ended at once, within 60 ms ("Job terminated, output is : " and
  //       its output, e.g. for a model file it cannot open).
  // Another dispatcher may answer with codes of its own. A job that fails
  // later shows it in its own calls (Orvapi_job_t).
  Orvapi_error_t launch_job (const Orvapi_start_params_t &params, int *job_id, Orvapi_request_t *request = nullptr);
  // The same, also giving the paths of the job's standard output and error
  // files as the dispatcher's host sees them (each output may be null).
  Orvapi_error_t launch_job__get_std_out_err (const Orvapi_start_params_t &params,
                                              int *job_id,
                                              Orvapi_string *std_out,
                                              Orvapi_string *std_err,
                                              Orvapi_request_t *request = nullptr);

  // Starts a dispatcher on a thread of this process, listening on loopback
  // TCP on the first free port from 5555 upward (at most 1000 ports, none
  // past 65535; 57 when all are taken, its text naming the ports tried and
  // the last one's reason), and connects to it. The environment
  // setting ORVAPI_LOCAL_PORT_SEARCH_FROM, read at each start, moves where
  // the search starts: a port from 1 to 65535, or 0 for a port the system
  // picks (free at that moment); any other value (not a whole number, or out
  // of range) gives 5555 and a warning in the log file named that names it.
  // The port in use goes to *port (when
  // not null), -1 when none could be started. A dispatcher on a port past
  // the first logs to the file with the port and "_" in front of its name;
  // a port that cannot be used makes no file: the log file named gets one
  // line that tells the ports passed, why, and where the search ended (the
  // port and log of the dispatcher, or the error). Null paths are
  // taken as empty; with an empty log path the dispatcher logs to standard
  // error. The log file is a regular file, new or existing; one that
  // cannot be opened, or anything else (a FIFO, a device, a folder), is
  // refused at once with 118 ("cannot open the dispatcher log file
  // '<path>': <reason>") and nothing is started. Only processes of this user may connect to it. A
  // dispatcher this manager runs already is stopped first (with its jobs and
  // main window).
  Orvapi_error_t create_local_dispatcher (const char *executable_path, const char *log_path, int *port = nullptr);
  // The same on exactly the given port, without retrying (57 when it is
  // taken: "Cannot bind socket to port <port>: <the system's reason>"; 9
  // above 65535 and 118 for a log file that cannot be opened, both
  // before anything changes); a port below 1 serves a local socket instead
  // of TCP.
  Orvapi_error_t create_local_dispatcher__force_ports (const char *executable_path, const char *log_path, int port);
  // Starts the simulator's main window on a new dispatcher of this manager
  // (on a port found as create_local_dispatcher finds one; replacing a
  // dispatcher it runs, and ending an earlier main window), waits up to
  // 10 s for the window to register, and checks that it accepts this
  // library; its process id goes to *process_id when not null. 74 when the
  // program cannot be started, 118 when it ends or does not register in
  // time, 62 when it refuses this library's version, 100 when it does not
  // answer that check within 30 s; the window is ended on any failure.
  Orvapi_error_t launch_orvn_main_window (const char *executable_path, unsigned *process_id);
  // Opens a model as a graphical document in the launched main window; the
  // document object goes to document when the answer is applied. 75 for an
  // empty model path, 70 on a remote dispatcher, 71 without a main window.
  // The caller frees the document with Orvapi::orvn_free_document.
  Orvapi_error_t launch_graphical_document (const Orvapi_start_params_t &params,
                                            Orvapi_graphical_document_t *&document,
                                            Orvapi_request_t *request = nullptr);

private:
  friend class manager_impl_t;

  Orvapi_manager_t ();
  ~Orvapi_manager_t ();
  Orvapi_manager_t (const Orvapi_manager_t &) = delete;
  Orvapi_manager_t &operator= (const Orvapi_manager_t &) = delete;

  manager_impl_t *impl;
};
