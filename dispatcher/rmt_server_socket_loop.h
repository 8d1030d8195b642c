#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dispatcher/loop_wake_ups.h"
#include "dispatcher/rmt_server.h"
#include "dispatcher/server_sockets.h"
#include "protocol/transport/server_socket_table.h"

struct listen_address_t;

// The sockets of a dispatcher that serves TCP: binds and listens, accepts
// connections, waits for data (1 s turns), hands each readable connection to
// the dispatcher core, lets the core send on each connection that has room
// for the bytes waiting for it, and closes the connections that the core
// puts on the close list. A connection whose input the core holds back is
// watched for its peer's hang-up only, and served without a wait once the
// core says its held input may go on (rmt_server::wants_input,
// has_input_ready). run () returns once the stop flag is set; it notices the
// flag at once when whoever sets it calls wake, else within about a second.
// The engine's wait handles (the pid descriptors of its child processes) end
// a wait too (loop_wake_ups.h), and so does the next time-out of a
// connection that has not registered or of a client that takes nothing
// (closed then, see rmt_server). A wait that fails (other than by an interrupted call) is
// logged and retried after a pause that doubles from
// first_failed_wait_pause_ms up to one turn.
//
// At most max_connections connections are served at once; a connection
// accepted beyond that is closed at once, so that its peer sees it refused
// instead of waiting for answers that never come. A turn serves the
// connections first and then accepts as many waiting connections as there
// are free places (one, to be refused, when none is free), and the
// listening queue is as long as the system allows: under a flood of
// connections a connect waits for its turn instead of being dropped (which
// a client's system retries only a second later).
//
// Ownership: the loop owns its listening and accepted sockets and the core
// (which owns the engine and the streams over `sockets`).
// Accepted sockets are closed when run () returns, listening sockets when
// the loop is destroyed.
//
// Thread safety: the dispatcher thread alone runs the loop (construction,
// binding and opening the log may happen on another thread before run ()).
class rmt_server_socket_loop
{
public:
  static constexpr int max_connections = 64;
  static constexpr int turn_ms = 1000;
  // The system caps it at its own limit.
  static constexpr int listen_backlog = 4096;
  static constexpr int first_failed_wait_pause_ms = 10;

  using wait_function_t = socket_wait_function_t;

  explicit rmt_server_socket_loop (std::unique_ptr<rmt_server_engine> engine);
  rmt_server_socket_loop (const rmt_server_socket_loop &) = delete;
  rmt_server_socket_loop &operator= (const rmt_server_socket_loop &) = delete;
  ~rmt_server_socket_loop ();

  // Listens on port_a, and on port_b when it is above 0 and differs; on
  // 127.0.0.1 only when local_only is set. Port 0 takes a free port (see
  // listening_port). Errors: RMT_ERROR_GETADDRINFO (9), RMT_ERROR_SOCKET
  // (55), RMT_ERROR_SETSOCKOPT (56), RMT_ERROR_BIND (57, also for a port
  // that is taken; its text "Cannot bind socket to port <port>: <the
  // system's reason>"), RMT_ERROR_CUSTOM (118) when listening fails.
  rmt_error_t bind_ports (int32_t port_a, int32_t port_b, bool local_only);
  // Writes the line of a bind that held ("Binded to the port #<port>") into
  // the log: bind_ports writes it, and a caller that opens the log only once
  // the ports are bound writes it again then.
  void report_bound_port ();
  // Serves until the stop flag is set.
  void run ();
  // Ends the loop's current wait at once (any thread, any time): for a stop
  // flag set just before.
  void wake () { wake_ups.wake (); }
  // The core's open_log_file.
  int32_t open_log_file (const std::string &path, std::string *reason = nullptr);
  void set_stop_flag (const rmt_stop_flag_t *flag);

  // The port of the index-th listening socket; -1 when there is none.
  int32_t listening_port (size_t index) const;
  rmt_server &server () { return *core; }
  // Accept a connection only from a process of this process's user (looked
  // up by the connection's addresses, tcp_peer_user.h); another user's, or
  // one whose user cannot be told, is closed at once with a log line. For a
  // dispatcher that listens on loopback only. Before run () only.
  void accept_same_user_only (bool on) { same_user_only = on; }
  // Replaces the wait for ready sockets (wait_sockets); for tests that make
  // it fail. Before run () only.
  void set_wait_function (wait_function_t function);

private:
  rmt_server_socket_table_t sockets;
  std::unique_ptr<rmt_server> core;
  int32_t next_connection_id = 0;
  std::vector<socket_handle_t> listening_sockets;
  const rmt_stop_flag_t *stop_flag = nullptr;
  wait_function_t wait_function;
  // The pause after the last failed wait; 0 after a wait that worked.
  int failed_wait_pause_ms = 0;
  bool same_user_only = false;
  loop_wake_ups_t wake_ups;
  tcp_peer_text_cache_t peer_texts;

  rmt_error_t listen_on_port (int32_t port, bool local_only);
  rmt_error_t listen_on_address (const listen_address_t &address, bool &listening);
  void close_listening_sockets ();
  void run_turn ();
  void pause_after_failed_wait ();
  // Accepts the connections that wait, as many as there are free places
  // (one when none is free), each as take_connection.
  void accept_waiting (socket_handle_t listener);
  // A new connection: served, or refused (another user's, or beyond the
  // limit) with a log line.
  void take_connection (socket_handle_t socket, const std::vector<unsigned char> &peer_address);
  void close_listed (rmt_close_list_t &close_list);
  void close_all_connections ();
};
