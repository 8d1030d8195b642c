#pragma once

#include <vector>

#include "foundation/error_record.h"
#include "protocol/transport/message_channel.h"
#include "protocol/events/rmt_event.h"

class abstract_transport;
class rmt_answer_handler_t;
class rmt_connection_log_t;
class rmt_event_separator_t;

// Sets the stop flag and fails every pending request: what a connection's
// threads do when they find its transport lost.
void rmt_on_transport_lost (rmt_stop_flag_t &stop_flag, rmt_answer_handler_t &answer_handler);

// The sending half of a connection: the one channel that writes the
// connection's frames, and what becomes of an event whose frame cannot be
// written. The sender thread writes through it, and so does any thread that
// finds nothing queued and no frame being written (rmt_send_queue_t::push):
// the send queue's turn says who writes, so frames go out one at a time and
// in the order their events were pushed.
//
// Each event is written into a message and sent as one frame. A message
// whose frame would be longer than a frame may be (check_frame_length) is
// not sent: it fails with 12 (RMT_ERROR_INVALID_SIZE), "the request is too
// large to send: a frame of <n> bytes, ...", and the transport stays as it
// is. An answer to a peer (an event the separator calls an answer, an error
// event among them, but not a notification) that cannot be written or is
// too long goes out as an error event in its place, with the failure's code
// and text ("the answer is too large to send: ..."), so that its peer is
// told.
// When sending fails, "data_sender error: %s\n" is logged, and then
//   - an event the separator calls an answer is dropped (nobody waits);
//   - for a request, while the transport is still connected (a failure
//     that did not touch it, such as a write error), the error answers the
//     request through the answer handler, so that its caller receives it;
//   - once the transport is lost, the stop flag is set and every pending
//     request fails with RMT_ERROR_CONNECTION_LOST (5); transport_lost ()
//     then stays true and the sender thread ends.
// With `verbose`, "sending event %s\n" is logged before each event.
//
// Thread safety: none of its own. Only the holder of the send queue's turn
// calls send, send_without_waiting and finish; the turn changes hands under
// the queue's mutex, which orders one holder's writes before the next's.
// Every pointer is borrowed from the connection, which outlives the writer's
// users.
class rmt_frame_writer_t
{
public:
  rmt_frame_writer_t (rmt_stop_flag_t *stop_flag, abstract_transport *transport, rmt_answer_handler_t *answer_handler,
                      const rmt_event_separator_t *separator, rmt_connection_log_t *log, bool verbose);
  rmt_frame_writer_t (const rmt_frame_writer_t &) = delete;
  rmt_frame_writer_t &operator= (const rmt_frame_writer_t &) = delete;

  // Writes the event's frame, waiting through the transport's waits.
  void send (rmt_event_p event);
  // Writes what the transport takes at once. True when the event is done
  // with (sent, or failed and handled as above); false when part of its
  // frame is left: the writer keeps the event, and finish must write the
  // rest before anything else is written.
  bool send_without_waiting (rmt_event_p &event);
  // send_without_waiting for several events, their frames written together
  // (in order). An event that cannot be written into a message is handled
  // alone, as above; when the write fails, the failure is logged once and
  // handled for each event.
  bool send_without_waiting (std::vector<rmt_event_p> &events);
  // Writes the rest of the unfinished frame, waiting.
  void finish ();

  bool has_unfinished_frame () const { return channel.has_unfinished_frame (); }
  uint64_t unfinished_bytes () const { return channel.unfinished_bytes (); }
  bool transport_lost () const { return lost; }

private:
  rmt_stop_flag_t *stop_flag;
  rmt_message_channel_t channel;
  rmt_answer_handler_t *answer_handler;
  const rmt_event_separator_t *separator;
  rmt_connection_log_t *log;
  bool verbose;
  bool lost = false;
  // The event whose frame is unfinished (none for an answer, see
  // keep_unfinished).
  rmt_event_p unfinished_event;

  // The event written into `message` (for an answer that cannot be sent,
  // its refusal); false (failure handled) when nothing can be.
  bool write_message (const rmt_event_t &event, rmt_message_t &message);
  // The error event answering the peer's request in place of `answer`,
  // written into `message`.
  bool write_refusal (const rmt_event_t &answer, const rmt_error_t &failure, rmt_message_t &message);
  void on_send_failed (const rmt_event_t &event, const rmt_error_t &failure, bool logged = false);
  // Logs the failure (unless logged) and notes a lost transport; whether
  // the transport is still connected.
  bool note_failure (const rmt_error_t &failure, bool logged);
  // Keeps the event whose frame is left unfinished, unless it is an answer.
  void keep_unfinished (rmt_event_p &event);
};
