#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "foundation/error_record.h"
#include "protocol/wire/actor_type.h"
#include "protocol/connection/rmt_connection.h"
#include "protocol/connection/rmt_request_handler.h"
#include "stand_in/command_line.h"
#include "stand_in/session_link.h"
#include "stand_in/traffic_clock.h"

// The process-wide start of the protocol for the stand-in: the network
// flag and the event groups, in the order the library registers them.
// Call once, before the first link.
void prepare_stand_in_protocol ();

// One connection of the stand-in to its dispatcher, as an actor that serves
// requests: every incoming request waits in a queue until the owner takes it
// and answers it. The owner is one thread; the connection's own transfer
// threads run underneath.
//
// While the owner waits in next_request with nothing queued, the receiver
// thread may serve an arriving request itself through the function given to
// serve_while_waiting, instead of queueing it and waking the owner: one
// thread fewer to wake per request. That function and the owner's handling
// never overlap: the owner gets back from next_request only after a request
// served this way is done, and requests are served in the order they came.
// The receiver serves in the floating-point mode of the thread that set the
// function (floating_point_mode.h), so that a request gets the same answer
// on either thread.
//
// What a link holds stays bounded however many requests its peers pipeline
// at it: it takes a request only while at most max_waiting_answer_bytes of
// its answers wait to go out (next_request waits for them to go first, and
// the receiver thread then serves nothing itself), and its receiver thread
// stops reading from the dispatcher while the requests waiting for the
// owner take more than max_waiting_request_bytes, so that the dispatcher
// holds their senders back. A single answer or request of any size up to
// a frame still goes through: each bound may be passed by one.
//
// The link counts every frame its connection is done with, either way, on
// its traffic clock (counted_transport_t), from its creation on: the frames
// of requests and answers, also those its receiver answers itself. A frame
// of a MiB or more makes the traffic large as it ends, and so does any
// frame that ends while a MiB or more of frames waits in the link (its
// answers waiting to go out, its requests waiting for the owner).
//
// Lifetime: the destructor stops the transfer threads after sending what is
// queued (answers included).
class peer_link_t final : public session_link_t
{
public:
  // The bounds above: bytes of frames (rmt_send_queue_t::backlog and
  // rmt_request_handler_t::max_waiting_request_bytes).
  static constexpr uint64_t max_waiting_answer_bytes = 16 * 1024 * 1024;
  static constexpr uint64_t max_waiting_request_bytes = 16 * 1024 * 1024;

  explicit peer_link_t (rmt_actor_type_t actor_type);
  peer_link_t (const peer_link_t &) = delete;
  peer_link_t &operator= (const peer_link_t &) = delete;
  ~peer_link_t ();

  // Points the connection at the dispatcher of the command line: TCP to
  // the ip ("127.0.0.1" when empty) and port, or the local pipe named by
  // the ip when the port is -1; its transport counted on the traffic clock.
  void configure (const stand_in_command_line_t &command_line);
  // Connects and registers with `external_job_id` (-1: none).
  rmt_error_t connect (int32_t external_job_id);

  // What the receiver thread may do with a request while the owner waits:
  // serve it (answer included) and return true, or leave it untouched and
  // return false, so that it is queued for the owner. It runs on the
  // receiver thread and may call answer and notify, never ask (the answer
  // it waited for would have to come through that very thread). May be set
  // (or cleared with an empty function) at any time by the owner.
  void serve_while_waiting (inline_server_t server) override;

  // The next request, waiting until `deadline` (to the clock's nanosecond,
  // not rounded to a millisecond either way); null when none came (or when
  // the receiver thread served what came), and when more than
  // max_waiting_answer_bytes of answers still waited to go out at
  // `deadline`. A deadline already passed only looks.
  rmt_event_p next_request (clock::time_point deadline) override;
  // Sends the answer (or the error answer) to a request taken above and
  // writes a line about it to the log, unflushed: the owner flushes the log
  // now and then (a system call per answer would cost more than the
  // answer's own).
  void answer (rmt_event_p request, const rmt_error_t &error, std::FILE *log) override;
  // Sends a notification to the dispatcher, unnumbered (nobody answers
  // it); nothing when the link is not connected and registered.
  void notify (rmt_notification_type_t type) override;
  // Sends a request to `peer` and waits for its answer (up to timeout_ms;
  // -1: no limit), which is applied to the request's bindings.
  rmt_error_t ask (rmt_actor_id_t peer, rmt_event_p request, int32_t timeout_ms);

  // Connected, and not closed.
  bool connected () const override;
  // When the link's traffic was last large (traffic_clock_t).
  clock::time_point last_large_traffic () const override { return traffic.last_large (); }
  // Sends what is queued, stops the transfer threads and closes the
  // connection; nothing may be sent afterwards.
  void close () override;

private:
  class serving_handler;
  // The bytes of the frames that wait in the link: answers not yet gone
  // out (the rest of one under way included), requests not yet taken.
  uint64_t waiting_bytes () const;

  // First, so that it outlives the transfer threads that count on it.
  traffic_clock_t traffic;
  std::unique_ptr<serving_handler> handler;
  std::unique_ptr<rmt_connection_t> connection;
};
