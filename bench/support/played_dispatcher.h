#pragma once

// A stand-in job whose dispatcher the benchmark plays itself, without the
// library's: it listens on loopback TCP or on a local socket named as the
// local dispatcher names its pipe, starts the job's program on a model
// with the job's output in a file, accepts the job's connection and
// registers it. The benchmark then moves frames on that connection as it
// likes: whole ones through the two channels (one that sends, one that
// receives; each used by one thread at a time), or raw bytes through the
// socket. Header-only, for bench programs; throws std::runtime_error when a
// step fails; the destructor kills a job that still runs.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Orvapi.h"
#include "bench/support/scratch_folder.h"
#include "dispatcher/rmt_server_pipe_loop.h"
#include "events/gui_ext_api_events.h"
#include "foundation/process_launcher.h"
#include "protocol/events/base_events.h"
#include "protocol/events/rmt_message.h"
#include "protocol/transport/local_socket.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/pipe_instance.h"
#include "protocol/transport/pipe_transport.h"
#include "protocol/transport/socket_calls.h"
#include "protocol/transport/tcp_transport.h"

namespace bench_support
{

class played_dispatcher_t
{
public:
  static constexpr rmt_actor_id_t job_id = 3;

  // program: the job's (a stand-in console program); model: its path.
  played_dispatcher_t (bool tcp_, const std::string &program, const std::string &model) : tcp (tcp_)
  {
    Orvapi::init ();
    listen ();
    launch (program, model);
    accept_job ();
    register_job ();
  }
  played_dispatcher_t (const played_dispatcher_t &) = delete;
  played_dispatcher_t &operator= (const played_dispatcher_t &) = delete;
  ~played_dispatcher_t ()
  {
    sending.reset ();
    receiving.reset ();
    transport.reset ();
    close_socket (socket);
    terminate_process (&job);
    close_socket (listener);
    if (!tcp)
      local_socket_remove (path);
  }

  // The job's process id.
  pid_t job_process () const { return pid_t (get_process_id (&job)); }
  // The job's output so far (its log).
  std::string job_log () const
  {
    std::ifstream file (log_path);
    std::stringstream text;
    text << file.rdbuf ();
    return text.str ();
  }

  // Sends an event as if client `client` had sent it, with the event's own
  // request number.
  void send (rmt_event_t &event, rmt_actor_id_t client)
  {
    rmt_message_t message;
    if (!event.write (message).ok ())
      throw std::runtime_error ("an event could not be written");
    send (message, client);
  }
  void send (const rmt_message_t &message, rmt_actor_id_t client)
  {
    if (!sending->send (message, client).ok ())
      throw std::runtime_error ("a frame could not be sent to the job");
  }
  // The next frame from the job; false when the connection is lost.
  bool receive (rmt_message_t &message) { return receiving->receive (message, message.peer_actor_id).ok (); }

  // The connection's socket, for raw bytes (while no channel uses it that
  // way).
  socket_handle_t socket = invalid_socket_handle;

private:
  bool tcp;
  scratch_folder_t scratch;
  std::string log_path = scratch.folder + "/job.log";
  socket_handle_t listener = invalid_socket_handle;
  int32_t port = 0;
  std::string pipe_name;
  std::string path;
  started_process_info job;
  pipe_instance_t instance;
  std::unique_ptr<abstract_transport> transport;
  std::unique_ptr<rmt_message_channel_t> sending;
  std::unique_ptr<rmt_message_channel_t> receiving;

  void listen ()
  {
    if (!tcp)
      {
        pipe_name = make_local_pipe_name ();
        if (!local_socket_path (pipe_name, path).ok () || !local_socket_listen (path, listener).ok ())
          throw std::runtime_error ("cannot listen on a local socket");
        return;
      }
    listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind (listener, reinterpret_cast<sockaddr *> (&address), sizeof address) != 0 || ::listen (listener, 4) != 0
        || getsockname (listener, reinterpret_cast<sockaddr *> (&address), &size) != 0)
      throw std::runtime_error ("cannot listen on loopback TCP");
    port = ntohs (address.sin_port);
  }

  void launch (const std::string &program, const std::string &model)
  {
    std::vector<std::string> arguments {"--no-gui", "--queue-id=" + std::to_string (job_id)};
    if (tcp)
      {
        arguments.push_back ("--dispatcher-task-port=" + std::to_string (port));
        arguments.push_back ("--dispatcher-ip=127.0.0.1");
      }
    else
      {
        arguments.push_back ("--dispatcher-task-port=-1");
        arguments.push_back ("--dispatcher-ip=" + pipe_name);
      }
    arguments.push_back (model);
    process_launch_options options (false);
    options.check_start = 0;
    const std::string errors = scratch.folder + "/job.err";
    if (!options.launch (program, arguments, nullptr, &job, log_path.c_str (), errors.c_str ()).ok ())
      throw std::runtime_error ("cannot start " + program);
  }

  void accept_job ()
  {
    pollfd ready {listener, POLLIN, 0};
    if (poll (&ready, 1, 60000) != 1)
      throw std::runtime_error ("the job did not connect");
    if (tcp)
      {
        socket = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        auto made = std::make_unique<tcp_transport_t> ();
        made->attach_borrowed_socket (socket);
        transport = std::move (made);
      }
    else
      {
        if (!local_socket_accept (listener, socket).ok ())
          throw std::runtime_error ("cannot accept the job's connection");
        instance.pipe = socket;
        auto made = std::make_unique<pipe_transport_t> ();
        made->attach_instance (instance);
        transport = std::move (made);
      }
    if (socket < 0)
      throw std::runtime_error ("cannot accept the job's connection");
    sending = std::make_unique<rmt_message_channel_t> (transport.get (), nullptr, false);
    receiving = std::make_unique<rmt_message_channel_t> (transport.get (), nullptr, false);
  }

  // Answers the job's registration and takes its two notices (opening,
  // then paused).
  void register_job ()
  {
    rmt_message_t message;
    if (!receive (message) || !message.parse_xml ().ok ())
      throw std::runtime_error ("the job did not register");
    rmt_event_register_actor registration;
    if (!registration.read (message).ok ())
      throw std::runtime_error ("the job's registration does not read");
    registration.is_answer = true;
    registration.dispatcher_api_version = Orvapi_version_t (0, 9);
    registration.dispatcher_orvn_version = "bench";
    registration.request_number = message.request_number;
    send (registration, rmt_dispatcher_actor_id);
    for (int notice = 0; notice < 2; ++notice)
      if (!receive (message))
        throw std::runtime_error ("the job's opening notices did not come");
  }
};

} // namespace bench_support
