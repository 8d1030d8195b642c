#pragma once

#include <cstdint>

#include "protocol/connection/rmt_event_handler.h"
#include "protocol/connection/rmt_inbound_queue.h"
#include "protocol/connection/rmt_send_queue.h"

// Where an incoming request (an event that is not an answer) goes. The
// handler accepts the requests whose role bits meet its mask: they wait in
// request_queue for the code that serves them (on_request_queued tells that
// code). Every other request is answered at once with
// RMT_ERROR_UNSUPPORTED_EVENT (29) through the connection's send queue.
// A client serves no requests: its handler has mask 0.
//
// Lifetime: the owner (the client object) creates it, attaches it to its
// connection, which sets send_queue, and deletes it after the connection's
// threads are joined. handle runs on the receiver thread; the queues lock
// themselves.
class rmt_request_handler_t : public rmt_event_handler_t
{
public:
  // The connection's send queue; null until attached.
  rmt_send_queue_t *send_queue = nullptr;
  // A request is accepted when its role bits AND this mask is not zero.
  uint32_t role_mask = 0;
  // Accepted requests waiting to be served.
  rmt_inbound_queue_t request_queue;
  // A side that serves requests may bound what waits for it: while the
  // accepted requests waiting take more than this many bytes (their
  // frames'), the receiver reads nothing more, so that its peer's bytes
  // wait in the transport and the peer is held back. A request is always
  // accepted whole, so the queue may pass the bound by one request. 0: no
  // bound (a client's handler, which must always read its answers).
  uint64_t max_waiting_request_bytes = 0;

  rmt_request_handler_t () = default;
  rmt_request_handler_t (const rmt_request_handler_t &) = delete;
  rmt_request_handler_t &operator= (const rmt_request_handler_t &) = delete;

  // Accepts (queues, then on_request_queued) or refuses (an error answer
  // with code 29) one request.
  void handle (rmt_event_p event) override;
  // Called after a request was queued; does nothing here.
  virtual void on_request_queued ();
  // Room while the waiting requests take at most max_waiting_request_bytes.
  bool has_room () override;
  bool wait_for_room (std::chrono::milliseconds wait) override;

  // Sends the answer to a request back to its sender: an error event with
  // the request's number and peer when error is not ok, else the request
  // itself (marked as answer when its class carries the answer flag),
  // holding whatever answer values the serving code filled in. Always
  // RMT_ERROR_OK; a lost transport shows when the sender tries to send.
  rmt_error_t send_answer (rmt_event_p request, const rmt_error_t &error);
};
