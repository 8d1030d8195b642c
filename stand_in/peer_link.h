#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "foundation/error_record.h"
#include "protocol/actor_type.h"
#include "protocol/rmt_connection.h"
#include "protocol/rmt_request_handler.h"
#include "stand_in/command_line.h"

// The process-wide start of the protocol for the stand-in: the network
// flag and the event groups, in the order the library registers them.
// Call once, before the first link.
void prepare_stand_in_protocol ();

// One connection of the stand-in to its dispatcher, as an actor that serves
// requests: every incoming request waits in a queue until the owner takes it
// and answers it. The owner is one thread; the connection's own transfer
// threads run underneath.
//
// Lifetime: the destructor stops the transfer threads after sending what is
// queued (answers included).
class peer_link_t
{
public:
  explicit peer_link_t (rmt_actor_type_t actor_type);
  peer_link_t (const peer_link_t &) = delete;
  peer_link_t &operator= (const peer_link_t &) = delete;
  ~peer_link_t ();

  // Points the connection at the dispatcher of the command line: TCP to
  // the ip ("127.0.0.1" when empty) and port, or the local pipe named by
  // the ip when the port is -1.
  void configure (const stand_in_command_line_t &command_line);
  // Connects and registers with `external_job_id` (-1: none).
  rmt_error_t connect (int32_t external_job_id);

  // The next request, waiting up to `wait`; null when none came.
  rmt_event_p next_request (std::chrono::milliseconds wait);
  // Sends the answer (or the error answer) to a request taken above and
  // writes a line about it to the log.
  void answer (rmt_event_p request, const rmt_error_t &error, std::FILE *log);
  // Sends a notification to the dispatcher; nobody answers it.
  void notify (rmt_notification_type_t type);
  // Sends a request to `peer` and waits for its answer (up to timeout_ms;
  // -1: no limit), which is applied to the request's bindings.
  rmt_error_t ask (rmt_actor_id_t peer, rmt_event_p request, int32_t timeout_ms);

  // Connected, and not closed.
  bool connected () const;
  // Sends what is queued, stops the transfer threads and closes the
  // connection; nothing may be sent afterwards.
  void close ();

private:
  class serving_handler;
  std::unique_ptr<serving_handler> handler;
  std::unique_ptr<rmt_connection_t> connection;
};
