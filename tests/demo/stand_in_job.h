#pragma once

// A stand-in simulation job for the demo's tests, driven through Orvapi.h
// only: the library's dispatcher in a helper process (dispatcher_host, on an
// ephemeral loopback port; environment entries given here reach the jobs it
// starts, e.g. the stand-in's faults), a manager connected to it, the
// stand-in console program launched on a copy of an example model in a
// temporary folder (with edits of its text, when given: a model the
// examples lack), and a wait (bounded) until the job is paused at its
// start. The destructor stops the job, frees it (which waits
// until it has ended), frees every job handed to the reaper (a job given to
// a job window ends there) and frees the manager.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Orvapi.h"
#include "core/job_reaper.h"
#include "support/child_processes.h"
#include "support/dispatcher_host_process.h"

// An edit of a model's text: every occurrence of the first text becomes the
// second (it must occur).
using model_edit_t = std::pair<QByteArray, QByteArray>;

class stand_in_job
{
public:
  explicit stand_in_job (const char *example_name, const std::vector<std::string> &environment = {},
                         const std::vector<model_edit_t> &edits = {})
    : host (client_test::dispatcher_host_process::kind_t::tcp, environment)
  {
    Orvapi::init ();
    if (!folder.isValid ())
      {
        fail ("no temporary folder");
        return;
      }
    model_path = folder.filePath (example_name).toUtf8 ().toStdString ();
    if (!copy_model (QDir (DEMO_TEST_EXAMPLES).filePath (example_name), edits))
      return;
    Orvapi_error_t error = Orvapi::orvn_create_manager (&manager);
    if (error.ok ())
      {
        Orvapi_connection_options_t options;
        options.set_remote_ip ("127.0.0.1");
        options.set_port (host.port);
        error = manager->connect_to_dispatcher (options);
      }
    if (error.ok ())
      {
        const Orvapi_start_params_t params (model_path.c_str ());
        error = manager->launch_job__get_std_out_err (params, &job_id, &std_out, &std_err);
      }
    if (error.ok ())
      error = manager->get_job_by_id (job_id, job);
    if (error.ok ())
      error = wait_for_state (ORVN_STATE_PAUSED);
    if (!error.ok ())
      fail (error.description ());
  }

  ~stand_in_job ()
  {
    if (job != nullptr)
      {
        (void) job->stop (); // a job already ended refuses; freeing waits either way
        Orvapi::orvn_free_job (job);
      }
    job_reaper_t::instance ().free_all ();
    Orvapi::orvn_free_manager (manager);
  }

  stand_in_job (const stand_in_job &) = delete;
  stand_in_job &operator= (const stand_in_job &) = delete;

  // Polls the job's state until it is the wanted one (or, for PAUSED, the
  // run has ended calculated), within a generous bound.
  Orvapi_error_t wait_for_state (Orvapi_job_state_t wanted)
  {
    const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (90);
    while (std::chrono::steady_clock::now () < deadline)
      {
        if (job->is_job_ended ())
          return Orvapi_error_t (33, "the job ended");
        Orvapi_job_state_t state = ORVN_STATE_INVALID;
        if (job->is_job_started () && job->state (&state).ok ()
            && (state == wanted || (wanted == ORVN_STATE_PAUSED && state == ORVN_STATE_CALCULATED)))
          return Orvapi_error_t ();
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
      }
    return Orvapi_error_t (100, "the job did not reach the wanted state in time");
  }

  // Runs the job to its next report date and waits (bounded) until it has
  // stepped and is paused there.
  Orvapi_error_t run_to_next_report ()
  {
    int before = -1;
    Orvapi_time_moment_t next;
    Orvapi_error_t error = job->current_step (&before);
    if (error.ok ())
      error = job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE, &next);
    if (error.ok ())
      error = job->run (next);
    const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (90);
    while (error.ok ())
      {
        int step = -1;
        error = job->current_step (&step);
        if (error.ok () && step > before)
          return wait_for_state (ORVN_STATE_PAUSED);
        if (std::chrono::steady_clock::now () > deadline)
          return Orvapi_error_t (100, "the job did not step in time");
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
      }
    return error;
  }

  // The job's processes: those whose command line names the model path.
  std::vector<int> job_processes () const
  {
    std::vector<int> found;
    for (const QString &entry : QDir ("/proc").entryList (QDir::Dirs | QDir::NoDotAndDotDot))
      {
        bool number = false;
        const int pid = entry.toInt (&number);
        if (!number || pid == getpid ())
          continue;
        for (const std::string &argument : client_test::command_line_of (pid))
          if (argument.find (model_path) != std::string::npos)
            {
              found.push_back (pid);
              break;
            }
      }
    return found;
  }

  // Sends a signal to the job's process; false when none was found.
  bool signal_job_process (int signal_number) const
  {
    bool sent = false;
    for (const int pid : job_processes ())
      sent = kill (pid, signal_number) == 0 || sent;
    return sent;
  }

  // Kills the job's process, as a crash would end it.
  bool kill_job_process () const { return signal_job_process (SIGKILL); }

  bool ready () const { return ok; }
  // Hands the job over (to a job window, which owns it from then on).
  Orvapi_job_t *release_job ()
  {
    Orvapi_job_t *released = job;
    job = nullptr;
    return released;
  }
  Orvapi_static_data_requester_t *static_requester () const { return job->get_static_data_requester (); }
  Orvapi_well_data_requester_t *well_requester () const { return job->get_well_data_requester (); }

  client_test::dispatcher_host_process host;
  QTemporaryDir folder;
  std::string model_path;
  Orvapi_manager_t *manager = nullptr;
  Orvapi_job_t *job = nullptr;
  int job_id = -1;
  Orvapi_string std_out, std_err;

private:
  bool copy_model (const QString &example, const std::vector<model_edit_t> &edits)
  {
    QFile in (example);
    if (!in.open (QIODevice::ReadOnly))
      {
        fail ("cannot read the example model");
        return false;
      }
    QByteArray text = in.readAll ();
    for (const auto &[from, to] : edits)
      {
        if (!text.contains (from))
          {
            fail ("a model edit does not apply");
            return false;
          }
        text.replace (from, to);
      }
    QFile out (QString::fromStdString (model_path));
    if (!out.open (QIODevice::WriteOnly) || out.write (text) != text.size ())
      {
        fail ("cannot write the model");
        return false;
      }
    return true;
  }

  void fail (const char *why)
  {
    ok = false;
    ADD_FAILURE () << "stand-in job: " << why;
  }

  bool ok = true;
};

// Stops the job's process at once and kills it a while later, from another
// thread: a call made meanwhile waits on the stopped job and surely meets its
// end. The destructor waits for the kill.
class job_killed_later_t
{
public:
  explicit job_killed_later_t (const stand_in_job &job, int after_ms = 300) : pids (job.job_processes ())
  {
    for (const int pid : pids)
      kill (pid, SIGSTOP);
    killer = std::thread ([this, after_ms] {
      std::this_thread::sleep_for (std::chrono::milliseconds (after_ms));
      for (const int pid : pids)
        kill (pid, SIGKILL);
    });
  }
  ~job_killed_later_t () { killer.join (); }
  job_killed_later_t (const job_killed_later_t &) = delete;
  job_killed_later_t &operator= (const job_killed_later_t &) = delete;

  bool stopped () const { return !pids.empty (); }

private:
  std::vector<int> pids;
  std::thread killer;
};
