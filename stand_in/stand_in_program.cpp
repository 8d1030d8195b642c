#include "stand_in/stand_in_program.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "stand_in/command_line.h"
#include "stand_in/fault_switch.h"
#include "stand_in/main_window.h"
#include "stand_in/memory_pool.h"
#include "stand_in/model_parser.h"
#include "stand_in/peer_link.h"
#include "stand_in/simulation_session.h"

namespace
{

// A console job or a GUI window: one simulation on one link, registered
// with the queue id.
int run_simulation (const stand_in_command_line_t &command_line, const stand_in_switches_t &switches,
                    std::FILE *log)
{
  // A failed load leaves model.model empty and puts the reason in model.error, which is printed as
  // it stands.
  model_parse_result_t model = load_model_file (command_line.model_path);
  if (!model.model)
    {
      std::fprintf (stderr, "%s\n", model.error.c_str ());
      return 1;
    }
  bool console = command_line.mode == stand_in_mode_t::console_job;
  // The actor type the link registers as follows the mode: JOB for a console job, JOB_WITH_GUI
  // otherwise.
  peer_link_t link (console ? rmt_actor_type_t::JOB : rmt_actor_type_t::JOB_WITH_GUI);
  link.configure (command_line);
  // The configured pause runs before connect, so registration is delayed by
  // switches.register_pause.
  std::this_thread::sleep_for (switches.register_pause);
  rmt_error_t connected = link.connect (command_line.queue_id);
  if (!connected.ok ())
    {
      std::fprintf (stderr, "cannot register with the dispatcher: %s\n", connected.description ());
      return 2;
    }
  std::fprintf (log, "registered as %s %d\n", console ? "job" : "document", command_line.queue_id);
  std::fflush (log);
  // The parsed model is moved into the simulation here, so model.model must not be used after this
  // line.
  simulation_session_t session (link, tank_simulation_t (std::move (*model.model)), switches, log);
  // This flag is never set in this function, so nothing here asks serve to return early.
  std::atomic<bool> never {false};
  session.serve (never);
  std::fprintf (log, "session ended in state %s\n", orvn_state_name (session.state ()));
  std::fflush (log);
  return 0;
}

}

int run_stand_in (const std::string &program, const std::vector<std::string> &arguments)
{
  // Runs first, before anything else in the process is set up.
  use_one_memory_pool ();
  std::FILE *log = stdout;
  std::fprintf (log, "Orvane stand-in (a small tank model, not a simulator): %s\n", program.c_str ());
  std::fprintf (log, "command line: %s\n", join_arguments (arguments).c_str ());
  std::fflush (log);

  stand_in_switches_t switches = read_stand_in_switches ();
  stand_in_command_line_t command_line = parse_stand_in_command_line (arguments);
  // Switch errors are checked before command line errors, so when both are present only the switch
  // error is printed.
  for (const std::string *error : {&switches.error, &command_line.error})
    if (!error->empty ())
      {
        std::fprintf (stderr, "%s\n", error->c_str ());
        return 1;
      }
  switch (switches.fault)
    {
    case stand_in_fault_t::exit_before_register:
      // Like a program that fails while it sets up: late enough to pass a
      // launcher's start-up check, so the job is known and then ends.
      std::this_thread::sleep_for (std::chrono::milliseconds (500));
      std::fprintf (log, "exiting before registering\n");
      return 3;
    case stand_in_fault_t::never_register:
      std::fprintf (log, "never registering\n");
      std::fflush (log);
      // Blocks for a minute without registering, then exits with the same code 3 as an early exit.
      std::this_thread::sleep_for (std::chrono::minutes (1));
      return 3;
    default:
      break;
    }

  // Both the main window and a simulation run only after this call.
  prepare_stand_in_protocol ();
  if (command_line.mode == stand_in_mode_t::main_window)
    return run_main_window (command_line, switches, log);
  return run_simulation (command_line, switches, log);
}
