// A helper program that runs the library's local dispatcher (its local
// queue manager starting jobs from the given simulator executable) for tests
// of client programs that link only the shared library.
//
//   dispatcher_host <simulator executable> <log path> tcp|local
//
// tcp listens on an ephemeral loopback port, local on a local socket (the
// caller sets XDG_RUNTIME_DIR to a private folder). Once listening it writes
// one line, "tcp <port>" or "local <socket name>", on standard output. It
// runs until its standard input reaches its end (the test closes it, or the
// test process dies), then stops the dispatcher, which ends the jobs it
// started after their grace period, and exits with 0. Any failure to start
// exits with 1 after a line on standard error. A watchdog ends it after ten
// minutes whatever happens.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "events/dispatcher_group.h"
#include "events/gui_con_ext_api_group.h"
#include "events/gui_ext_api_events.h"
#include "protocol/events/base_events.h"

int main (int argc, char **argv)
{
  if (argc != 4 || (std::strcmp (argv[3], "tcp") != 0 && std::strcmp (argv[3], "local") != 0))
    {
      std::fprintf (stderr, "usage: dispatcher_host <simulator> <log path> tcp|local\n");
      return 1;
    }
  alarm (600);
  register_gui_ext_api_event_group ();
  register_dispatcher_event_group ();
  register_gui_con_ext_api_event_group ();
  register_base_event_group ();

  const bool local = std::strcmp (argv[3], "local") == 0;
  rmt_manager_config_t config;
  config.port = local ? -1 : 0;
  if (local)
    config.second_address = make_local_pipe_name ();
  rmt_stop_flag_t stop {0};
  rmt_local_dispatcher_thread thread (&stop, argv[1], argv[2], config, 10);
  rmt_error_t prepared = thread.prepare ();
  if (!prepared.ok ())
    {
      std::fprintf (stderr, "dispatcher_host: %s\n", prepared.description ());
      return 1;
    }
  if (thread.start () != 0)
    {
      std::fprintf (stderr, "dispatcher_host: the dispatcher thread did not start\n");
      return 1;
    }
  if (local)
    std::printf ("local %s\n", config.second_address.c_str ());
  else
    std::printf ("tcp %d\n", thread.listening_port ());
  std::fflush (stdout);

  char buffer[256];
  while (read (STDIN_FILENO, buffer, sizeof buffer) > 0)
    ;
  stop = 1;
  thread.join (nullptr);
  return 0;
}
