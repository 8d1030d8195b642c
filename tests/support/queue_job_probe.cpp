// A helper program that the local queue manager's tests start in place of
// the simulator. It prints each argument it was given as a line
// "arg=<argument>" on standard output and the line "probe error stream" on
// standard error, then acts as its "--probe=<mode>" argument says:
//
//   register   connects to the dispatcher of its "--dispatcher-task-port=" and
//              "--dispatcher-ip=" (a local socket name for port -1) and
//              registers with its "--queue-id=" as external job id, as a job,
//              or as a job with GUI when it has "--main-window-id="; then
//              answers a stop event and ends, or ends when the connection goes
//              (the default mode)
//   linger     registers, then runs for "--probe-ms=" (default 30000)
//              whatever happens to the connection
//   drop       registers, closes the connection, runs for "--probe-ms="
//   reconnect  registers, closes, connects again, waits until the dispatcher
//              has seen the first connection go, registers again, then as
//              register
//   exit       ends with code 3 after "--probe-ms=" (default 300) without
//              connecting
//   silent     runs for "--probe-ms=" without connecting
//
// After a natural end in the modes that connect it prints "probe ended".
// No probe outlives a minute.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "events/dispatcher_group.h"
#include "events/dispatcher_queue_events.h"
#include "events/gui_con_ext_api_group.h"
#include "events/job_control_events.h"
#include "protocol/events/base_events.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/network_init.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/events/rmt_event_group.h"
#include "protocol/events/rmt_message.h"
#include "protocol/transport/tcp_transport.h"

namespace
{

struct probe_options
{
  std::string mode = "register";
  int32_t queue_id = -1;
  int32_t port = -1;
  std::string host;
  bool gui_window = false;
  int probe_ms = -1;
};

bool take (const std::string &argument, const char *option, std::string &value)
{
  const std::string prefix = option;
  if (argument.compare (0, prefix.size (), prefix) != 0)
    return false;
  value = argument.substr (prefix.size ());
  return true;
}

probe_options read_options (int argc, char **argv)
{
  probe_options options;
  for (int i = 1; i < argc; ++i)
    {
      const std::string argument = argv[i];
      std::string value;
      if (take (argument, "--probe=", value))
        options.mode = value;
      else if (take (argument, "--queue-id=", value))
        options.queue_id = std::atoi (value.c_str ());
      else if (take (argument, "--dispatcher-task-port=", value))
        options.port = std::atoi (value.c_str ());
      else if (take (argument, "--dispatcher-ip=", value))
        options.host = value;
      else if (take (argument, "--probe-ms=", value))
        options.probe_ms = std::atoi (value.c_str ());
      else if (take (argument, "--main-window-id=", value))
        options.gui_window = true;
    }
  return options;
}

void pause_for (int milliseconds)
{
  std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

// One registered connection to the dispatcher.
class job_link
{
public:
  explicit job_link (const probe_options &options_) : options (options_) {}

  bool connect_and_register () { return connect () && register_job (); }

  bool connect ()
  {
    if (options.port == -1)
      {
        auto pipe = std::make_unique<pipe_transport_t> ();
        if (!pipe->connect (options.host).ok ())
          return false;
        transport = std::move (pipe);
      }
    else
      {
        auto tcp = std::make_unique<tcp_transport_t> ();
        if (!tcp->connect (options.host.c_str (), options.port).ok ())
          return false;
        transport = std::move (tcp);
      }
    channel = std::make_unique<rmt_message_channel_t> (transport.get (), nullptr, false);
    return true;
  }

  bool register_job ()
  {
    rmt_event_register_actor registration;
    registration.actor_type = options.gui_window ? rmt_actor_type_t::JOB_WITH_GUI : rmt_actor_type_t::JOB;
    registration.self_api_version = Orvapi_version_t (0, 9);
    registration.self_orvn_version = "probe";
    registration.external_job_id = options.queue_id;
    rmt_message_t answer;
    return ask (registration, answer);
  }

  // Until the dispatcher no longer lists this job among the connected ones
  // (its earlier connection has been closed there).
  bool wait_until_listed_no_more ()
  {
    for (int attempt = 0; attempt < 500; ++attempt)
      {
        rmt_event_get_calc_jobs query;
        rmt_message_t answer;
        if (!ask (query, answer) || !query.read (answer).ok ())
          return false;
        if (std::find (query.calc_jobs.begin (), query.calc_jobs.end (), options.queue_id) == query.calc_jobs.end ())
          return true;
        pause_for (10);
      }
    return false;
  }

  void close ()
  {
    channel.reset ();
    transport.reset ();
  }

  // Until a stop event (answered) or the end of the connection.
  void serve ()
  {
    for (;;)
      {
        rmt_message_t message;
        if (!channel->receive (message, message.peer_actor_id).ok () || !message.parse_xml ().ok ())
          return;
        if (message.get_event_id (nullptr) != RMT_EVENT_STOP)
          continue;
        // The probe answers any stop, and ends whether or not the answer goes out.
        rmt_event_stop stop;
        (void) stop.read (message);
        rmt_message_t answer;
        (void) stop.write (answer);
        (void) channel->send (answer, stop.peer_actor_id);
        return;
      }
  }

private:
  const probe_options &options;
  int32_t next_request = 1;

  // Sends a request to the dispatcher and reads its answer.
  bool ask (rmt_event_t &request, rmt_message_t &answer)
  {
    request.request_number = next_request++;
    request.peer_actor_id = rmt_dispatcher_actor_id;
    rmt_message_t message;
    return request.write (message).ok () && channel->send (message, rmt_dispatcher_actor_id).ok ()
           && channel->receive (answer, answer.peer_actor_id).ok () && answer.parse_xml ().ok ();
  }

  std::unique_ptr<abstract_transport> transport;
  std::unique_ptr<rmt_message_channel_t> channel;
};

int run (const probe_options &options)
{
  const int ms = options.probe_ms;
  if (options.mode == "exit")
    {
      pause_for (ms < 0 ? 300 : ms);
      return 3;
    }
  if (options.mode == "silent")
    {
      pause_for (ms < 0 ? 30000 : ms);
      return 0;
    }
  job_link link (options);
  if (!link.connect_and_register ())
    return 2;
  if (options.mode == "linger" || options.mode == "drop")
    {
      if (options.mode == "drop")
        link.close ();
      pause_for (ms < 0 ? 30000 : ms);
      std::printf ("probe ended\n");
      return 0;
    }
  if (options.mode == "reconnect")
    {
      link.close ();
      if (!link.connect () || !link.wait_until_listed_no_more () || !link.register_job ())
        return 2;
    }
  link.serve ();
  std::printf ("probe ended\n");
  return 0;
}

}

int main (int argc, char **argv)
{
  ::alarm (60);
  for (int i = 1; i < argc; ++i)
    std::printf ("arg=%s\n", argv[i]);
  std::fflush (stdout);
  std::fprintf (stderr, "probe error stream\n");
  init_network ();
  register_base_event_group ();
  register_dispatcher_event_group ();
  register_gui_con_ext_api_event_group ();
  return run (read_options (argc, argv));
}
