#pragma once

#include <cstdint>

#include "foundation/error_record.h"
#include "foundation/thread_class.h"
#include "protocol/transport/message_channel.h"
#include "protocol/events/rmt_event.h"
#include "protocol/events/rmt_message.h"

class abstract_transport;
class rmt_answer_handler_t;
class rmt_connection_log_t;
class rmt_event_handler_t;
class rmt_event_separator_t;
class rmt_frame_writer_t;
class rmt_message_t;
class rmt_send_queue_t;

// The two threads that move a connection's events: "RMT Sender" writes the
// queued events as frames through the connection's frame writer (the events
// that a producer could not write at once itself, see rmt_send_queue_t);
// "RMT Receiver" reads frames, turns each into an event through the
// registered event groups and hands it to the answer handler or the request
// handler, as the separator says.
//
// Both end when the shared stop flag is set (the sender once nothing is left
// to write, the receiver at the end of its current transport wait) or when
// the transport is lost; the thread that sees the loss sets the stop flag
// and fails every pending request (rmt_on_transport_lost). Log lines:
// "sending event %s\n" (verbose writer only), "data_sender error: %s\n" (the
// frame writer's), "data_receiver error: %s\n", "data_receiver: transport
// is not connected, exiting\n".
//
// While the receiver has another whole frame already read, it holds the send
// queue (rmt_send_queue_t::hold), so that the answers it sends while it
// handles a burst of requests go out in one write; it releases the hold
// before any receive that may wait, and when it ends.
//
// Before it reads a frame the receiver waits while the request handler has
// no room (a serving side whose accepted requests pass its bound): it reads
// nothing meanwhile, so the peer's bytes wait in the transport. It still
// ends when the stop flag is set or the transport is lost. A client's
// handler always has room.
//
// Neither thread wakes up while it has nothing to do: the sender sleeps on
// the send queue until something is pushed or the stop flag is raised (whoever
// raises it wakes the queue); the receiver sits in its transport wait.
//
// Every pointer is borrowed from the connection, which joins both threads
// before it frees anything. Both run at lowered priority with
// floating-point traps on.
class rmt_transfer_thread_t : public thread_class
{
protected:
  rmt_transfer_thread_t (const char *name, rmt_stop_flag_t *stop_flag, rmt_answer_handler_t *answer_handler,
                         rmt_send_queue_t *send_queue);

  rmt_stop_flag_t *stop_flag;
  rmt_answer_handler_t *answer_handler;
  rmt_send_queue_t *send_queue;

  bool stop_requested () const { return stop_flag->load () != 0; }
};

class rmt_sender_thread_t : public rmt_transfer_thread_t
{
public:
  rmt_sender_thread_t (rmt_stop_flag_t *stop_flag, rmt_send_queue_t *send_queue, rmt_frame_writer_t *writer,
                       rmt_answer_handler_t *answer_handler);

  // The loop: writes queued events (lowest queue index first) and finishes
  // frames that a producer left unfinished, until the stop flag is set and
  // nothing is left, or the transport is lost. Returns 0.
  int32_t data_sender ();

protected:
  int32_t run () override { return data_sender (); }

private:
  rmt_frame_writer_t *writer;
};

class rmt_receiver_thread_t : public rmt_transfer_thread_t
{
public:
  // send_queue: woken when the receiver finds the transport lost, so that
  // the sender ends.
  rmt_receiver_thread_t (rmt_stop_flag_t *stop_flag, abstract_transport *transport,
                         const rmt_event_separator_t *separator, rmt_answer_handler_t *answer_handler,
                         rmt_event_handler_t *request_handler, rmt_send_queue_t *send_queue,
                         rmt_connection_log_t *log);

  // One frame in, one event out. A frame that does not decode but carried a
  // request number gives an error event answering it (same number and
  // peer); one without leaves `event` null. When that frame was a request of
  // a known kind, `to_sender` is set: the error event is the answer to send
  // back to its sender. An answer to a pending request
  // is read with the request's output arrays as limits. Every frame is read
  // into the same message, whose value block is kept between frames (see
  // rmt_message_channel_t::receive).
  rmt_error_t receive_event (rmt_event_p &event, bool &to_sender);
  // The channel's receive, then the XML parse.
  rmt_error_t receive_message (rmt_message_t &message);
  // The loop: receives and delivers events until the stop flag is set or
  // the transport is lost. Returns 0.
  int32_t data_receiver ();

protected:
  int32_t run () override { return data_receiver (); }

private:
  rmt_message_channel_t channel;
  // The message of the frame being read, reused.
  rmt_message_t incoming;
  const rmt_event_separator_t *separator;
  rmt_event_handler_t *request_handler;
  rmt_connection_log_t *log;

  int32_t receive_loop ();
  void hold_answers_while_more_is_read ();
  // Before a frame is read: waits while the request handler has no room
  // (rmt_event_handler_t::has_room), until the stop flag is set or the
  // transport is lost; the send queue's hold ends first.
  void wait_for_request_room ();
};
