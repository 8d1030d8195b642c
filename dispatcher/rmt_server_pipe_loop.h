#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dispatcher/loop_wake_ups.h"
#include "dispatcher/rmt_server.h"
#include "dispatcher/server_sockets.h"
#include "foundation/error_record.h"
#include "protocol/transport/pipe_instance.h"

// The twin of the TCP loop for a dispatcher that serves the processes of
// its own machine over its local "named pipe": a local stream socket at the
// path of the pipe name (local_socket_path), in a folder that only this user
// can enter, that accepts only peers of this user.
//
// Each accepted client takes one of the 60 instances of the instance table
// (a client beyond that is closed at once). The loop waits (1 s turns) for
// data, hands each readable connection to the dispatcher core, which takes
// what has come (frames may arrive in pieces over many turns), and lets the
// core send on each connection that has room for the bytes waiting for it.
// As in the TCP loop, a connection whose input the core holds back is
// watched for its peer's hang-up only, and served without a wait once its
// held input may go on. An instance whose peer goes, whose read fails or
// that the core closes (a client that does not register in time, or takes
// nothing for too long, among them, see rmt_server) is freed for the next
// client. As in the TCP loop, a turn serves the instances first and then
// accepts as many waiting clients as there are free instances, and wake,
// the engine's wait handles and the next time-out of the core end a wait at
// once.
//
// Ownership: the loop owns the listening socket, the instances and their
// sockets, and the core (which owns the engine and the streams over the
// instance table). When run_main_loop returns, every socket is
// closed and the socket file removed; the destructor does the same if it
// has not happened.
//
// Thread safety: the dispatcher thread alone runs the loop (construction,
// create_pipes and opening the log may happen on another thread first).
class rmt_server_pipe_loop
{
public:
  static constexpr int turn_ms = 1000;

  rmt_server_pipe_loop (std::unique_ptr<rmt_server_engine> engine, std::string pipe_name);
  rmt_server_pipe_loop (const rmt_server_pipe_loop &) = delete;
  rmt_server_pipe_loop &operator= (const rmt_server_pipe_loop &) = delete;
  ~rmt_server_pipe_loop ();

  // The core's open_log_file.
  int32_t open_log_file (const std::string &path, std::string *reason = nullptr);
  void set_stop_flag (const rmt_stop_flag_t *flag);
  // Listens on the socket of the pipe name. A failure ("Cannot listen on
  // the local socket: <reason>") leaves nothing listening. An
  // XDG_RUNTIME_DIR that is set and cannot be used is named in a warning of
  // the log, with why and the folder used instead.
  orvn_error_t create_pipes ();
  // Serves until the stop flag is set, or until an internal error
  // ("Internal error: failed to find pipe by id (%s)") or a failed wait.
  void run_main_loop ();
  // Ends the loop's current wait at once (any thread, any time): for a stop
  // flag set just before.
  void wake () { wake_ups.wake (); }

  // Replaces the wait for ready sockets (wait_sockets); for tests that make
  // it fail. Before run_main_loop only.
  void set_wait_function (socket_wait_function_t function);

  // The socket path; empty before create_pipes succeeded.
  const std::string &socket_path () const { return path; }
  rmt_server &server () { return *core; }

private:
  // Declared before the core, whose transport factory refers to it.
  std::unique_ptr<rmt_pipe_instance_table_t> instances;
  std::unique_ptr<rmt_server> core;
  int32_t next_connection_id = 0;
  std::string pipe_name;
  std::string path;
  socket_handle_t listener = invalid_socket_handle;
  const rmt_stop_flag_t *stop_flag = nullptr;
  socket_wait_function_t wait_function = wait_sockets;
  loop_wake_ups_t wake_ups;

  bool run_turn ();
  // Accepts the clients that wait, as many as there are free instances
  // (one when none is free), each as accept_client.
  void accept_waiting ();
  void accept_client ();
  // Reads and sends on the instance as the wait found it; false when the
  // loop must end.
  bool serve_instance (int32_t index, int32_t connection_id, const socket_wait_t &wait);
  // Ends the instance's connection (telling the core) and frees it.
  void reconnect (int32_t index);
  bool close_listed (rmt_close_list_t &close_list);
  void shut_down ();
};

// A new pipe name for a dispatcher start: "Orvane_local.<user name>."
// followed by a new UUID text.
std::string make_local_pipe_name ();
