// A small client of the Orvapi library: connects to a dispatcher, launches a
// simulation job on a model, runs it to its next report date, prints where
// it is, stops it and frees everything.
//
//   orvapi_client <dispatcher address> <port> <model file>
//   orvapi_client --local <simulator executable> <model file>
//
// The first form needs a dispatcher listening at that address and port (the
// simulator's job dispatcher on that host, whose jobs read the model file
// there). The second needs nothing running: it starts a dispatcher on a
// thread of this program, serving a local socket, with the given simulator
// for its jobs. It prints the library's API version first.

#include <Orvapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Prints a failed call with its code and text; whether the call succeeded.
bool succeeded (const char *what, const Orvapi_error_t &error)
{
  if (!error.ok ())
    std::fprintf (stderr, "%s failed: %d %s\n", what, error.id (), error.description ());
  return error.ok ();
}

void print_date (const char *label, const Orvapi_time_moment_t &moment)
{
  std::printf ("%s %04d-%02d-%02d %02d:%02d:%02d\n", label, moment.get_year (), int (moment.get_month ()),
               moment.get_day (), moment.get_hour (), moment.get_minute (), moment.get_second ());
}

// The road of one job, from its launch to its end.
bool run_one_job (Orvapi_manager_t *manager, const char *model)
{
  int job_id = -1;
  if (!succeeded ("launch_job", manager->launch_job (Orvapi_start_params_t (model), &job_id)))
    return false;
  Orvapi_job_t *job = nullptr;
  if (!succeeded ("get_job_by_id", manager->get_job_by_id (job_id, job)))
    return false;

  int total = 0;
  int step = 0;
  Orvapi_time_moment_t next;
  Orvapi_time_moment_t now;
  bool ok =
    succeeded ("wait_for_start", job->wait_for_start ())
    && succeeded ("wait_for_state", job->wait_for_state (ORVN_STATE_PAUSED))
    && succeeded ("total_steps", job->total_steps (&total))
    && succeeded ("get_time_moment", job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE, &next))
    && succeeded ("run", job->run (next)) && succeeded ("wait_for_state", job->wait_for_state (ORVN_STATE_PAUSED))
    && succeeded ("current_step", job->current_step (&step))
    && succeeded ("get_time_moment", job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE, &now));
  if (ok)
    {
      std::printf ("job %d: step %d of %d\n", job_id, step, total);
      print_date ("date", now);
    }
  // orvn_free_job waits for a started job to end: stop it first.
  ok = succeeded ("stop", job->stop ()) && ok;
  Orvapi::orvn_free_job (job);
  return ok;
}

// Connects as the command line says.
Orvapi_error_t connect_as_told (Orvapi_manager_t *manager, char **argv)
{
  if (std::strcmp (argv[1], "--local") == 0)
    return manager->create_local_dispatcher__force_ports (argv[2], nullptr, 0);
  Orvapi_connection_options_t options;
  options.set_remote_ip (argv[1]);
  options.set_port (std::atoi (argv[2]));
  return manager->connect_to_dispatcher (options);
}

}

int main (int argc, char **argv)
{
  if (argc != 4)
    {
      std::fprintf (stderr, "usage: orvapi_client <dispatcher address> <port> <model file>\n"
                            "       orvapi_client --local <simulator executable> <model file>\n");
      return 2;
    }
  Orvapi::init ();
  const Orvapi_version_t version = Orvapi::Orvapi_version ();
  std::printf ("Orvapi API %d.%d\n", version.major_version (), version.minor_version ());

  Orvapi_manager_t *manager = nullptr;
  if (!succeeded ("orvn_create_manager", Orvapi::orvn_create_manager (&manager)))
    return 1;
  bool ok = succeeded ("connect", connect_as_told (manager, argv));
  if (ok)
    {
      ok = run_one_job (manager, argv[3]);
      manager->disconnect ();
    }
  // Also stops a dispatcher the manager started.
  Orvapi::orvn_free_manager (manager);
  return ok ? 0 : 1;
}
