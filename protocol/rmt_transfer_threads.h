#pragma once

#include <cstdint>

#include "foundation/error_record.h"
#include "foundation/thread_class.h"
#include "protocol/message_channel.h"
#include "protocol/rmt_event.h"

class abstract_transport;
class rmt_answer_handler_t;
class rmt_connection_log_t;
class rmt_event_handler_t;
class rmt_event_separator_t;
class rmt_message_t;
class rmt_send_queue_t;

// The two threads that move a connection's events: "RMT Sender" writes each
// queued event into a message and sends it as one frame; "RMT Receiver"
// reads frames, turns each into an event through the registered event
// groups and hands it to the answer handler or the request handler, as the
// separator says.
//
// Both end when the shared stop flag is set (the sender once its queue is
// empty, the receiver at the end of its current transport wait) or when the
// transport is lost; the thread that sees the loss sets the stop flag and
// fails every pending request (the answer handler's on_connection_lost).
// Log lines: "sending event %s\n" (verbose sender only), "data_sender
// error: %s\n", "data_receiver error: %s\n", "data_receiver: transport is
// not connected, exiting\n".
//
// Every pointer is borrowed from the connection, which joins both threads
// before it frees anything. Each thread owns its channel over the shared
// transport. Both run at lowered priority with floating-point traps on.
class rmt_transfer_thread_t : public thread_class
{
protected:
  rmt_transfer_thread_t (const char *name, rmt_stop_flag_t *stop_flag, abstract_transport *transport,
                         rmt_answer_handler_t *answer_handler, const rmt_event_separator_t *separator,
                         rmt_connection_log_t *log, bool verbose);

  rmt_stop_flag_t *stop_flag;
  rmt_connection_log_t *log;
  rmt_message_channel_t channel;
  rmt_answer_handler_t *answer_handler;
  const rmt_event_separator_t *separator;
  bool verbose;

  bool stop_requested () const { return stop_flag->load () != 0; }
  // Sets the stop flag and fails every pending request.
  void on_transport_lost ();
};

class rmt_sender_thread_t : public rmt_transfer_thread_t
{
public:
  rmt_sender_thread_t (rmt_stop_flag_t *stop_flag, abstract_transport *transport, rmt_send_queue_t *send_queue,
                       rmt_answer_handler_t *answer_handler, const rmt_event_separator_t *separator,
                       rmt_connection_log_t *log, bool verbose);

  // The loop: sends queued events (lowest queue index first) until the stop
  // flag is set and the queue is empty, or the transport is lost. A failed
  // send of a request reaches its waiting caller as an error answer while
  // the transport stays up; an answer that cannot be sent is dropped.
  // Returns 0.
  int32_t data_sender ();

protected:
  int32_t run () override { return data_sender (); }

private:
  rmt_send_queue_t *send_queue;

  // What becomes of an event whose write or send failed.
  void on_send_failed (const rmt_event_t &event, const rmt_error_t &failure);
};

class rmt_receiver_thread_t : public rmt_transfer_thread_t
{
public:
  rmt_receiver_thread_t (rmt_stop_flag_t *stop_flag, abstract_transport *transport,
                         const rmt_event_separator_t *separator, rmt_answer_handler_t *answer_handler,
                         rmt_event_handler_t *request_handler, rmt_connection_log_t *log, bool verbose);

  // One frame in, one event out. A frame that does not decode but carried a
  // request number gives an error event answering it (same number and
  // peer); one without leaves `event` null.
  rmt_error_t receive_event (rmt_event_p &event);
  // The channel's receive, then the XML parse.
  rmt_error_t receive_message (rmt_message_t &message);
  // The loop: receives and delivers events until the stop flag is set or
  // the transport is lost. Returns 0.
  int32_t data_receiver ();

protected:
  int32_t run () override { return data_receiver (); }

private:
  rmt_event_handler_t *request_handler;
};
