#include "protocol/connection/rmt_transfer_threads.h"

#include <chrono>

#include "protocol/events/base_events.h"
#include "protocol/wire/event_ids.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "protocol/connection/rmt_connection_log.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_event_group.h"
#include "protocol/connection/rmt_event_separator.h"
#include "protocol/connection/rmt_frame_writer.h"
#include "protocol/events/rmt_message.h"
#include "protocol/connection/rmt_send_queue.h"

namespace
{

// The receiver reads up to this many bytes per transport call, so that a
// small frame's header and body come in one call.
constexpr int32_t receive_read_ahead_bytes = 64 * 1024;
// While the request handler has no room, the receiver looks at the stop
// flag and the transport this often.
constexpr std::chrono::milliseconds room_wait_slice {50};

} // namespace

rmt_transfer_thread_t::rmt_transfer_thread_t (const char *name, rmt_stop_flag_t *stop_flag_,
                                              rmt_answer_handler_t *answer_handler_, rmt_send_queue_t *send_queue_)
  : thread_class (name, true), stop_flag (stop_flag_), answer_handler (answer_handler_), send_queue (send_queue_)
{
}

rmt_sender_thread_t::rmt_sender_thread_t (rmt_stop_flag_t *stop_flag_, rmt_send_queue_t *send_queue_,
                                          rmt_frame_writer_t *writer_, rmt_answer_handler_t *answer_handler_)
  : rmt_transfer_thread_t ("RMT Sender", stop_flag_, answer_handler_, send_queue_), writer (writer_)
{
}

int32_t rmt_sender_thread_t::data_sender ()
{
  using kind_t = rmt_send_queue_t::turn_t::kind_t;
  for (;;)
    {
      rmt_send_queue_t::turn_t turn = send_queue->take_turn (*stop_flag);
      if (turn.kind == kind_t::stop)
        return 0;
      if (turn.kind == kind_t::finish_frame)
        writer->finish ();
      else
        writer->send (std::move (turn.event));
      send_queue->end_turn ();
    }
}

rmt_receiver_thread_t::rmt_receiver_thread_t (rmt_stop_flag_t *stop_flag_, abstract_transport *transport,
                                              const rmt_event_separator_t *separator_,
                                              rmt_answer_handler_t *answer_handler_,
                                              rmt_event_handler_t *request_handler_, rmt_send_queue_t *send_queue_,
                                              rmt_connection_log_t *log_)
  : rmt_transfer_thread_t ("RMT Receiver", stop_flag_, answer_handler_, send_queue_),
    channel (transport, stop_flag_, false), separator (separator_), request_handler (request_handler_), log (log_)
{
  channel.set_read_ahead (receive_read_ahead_bytes);
}

rmt_error_t rmt_receiver_thread_t::receive_message (rmt_message_t &message)
{
  rmt_error_t result = channel.receive (message, message.peer_actor_id);
  if (!result.ok ())
    return result;
  return message.parse_xml ();
}

rmt_error_t rmt_receiver_thread_t::receive_event (rmt_event_p &event, bool &to_sender)
{
  to_sender = false;
  rmt_message_t &message = incoming;
  rmt_error_t result = receive_message (message);
  if (result.ok ())
    {
      rmt_error_t id_error;
      const int32_t id = static_cast<int32_t> (message.get_event_id (&id_error));
      if (!id_error.ok ())
        result = std::move (id_error);
      else if (rmt_event_p created = create_event_by_id (id))
        {
          // An answer list longer than the caller's array is refused before
          // it is decoded.
          if (answer_handler && message.request_number != -1 && created->limits_answer_lists ())
            answer_handler->limit_answer (message.request_number, *created);
          result = created->read (message);
          if (result.ok ())
            event = std::move (created);
          else // a request that does not decode is answered with the reason,
               // or its sender would wait for an answer for ever
            to_sender = !separator->is_for_answer_handler (true, *created);
        }
      else
        result = rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
    }
  if (result.ok () || message.request_number == -1)
    {
      to_sender = false;
      return result;
    }
  event = message.make_error_event (result);
  return result;
}

int32_t rmt_receiver_thread_t::data_receiver ()
{
  int32_t result = receive_loop ();
  if (send_queue)
    send_queue->release_hold ();
  return result;
}

void rmt_receiver_thread_t::hold_answers_while_more_is_read ()
{
  if (!send_queue)
    return;
  // With another whole frame in hand, what this thread sends while it
  // handles this one waits, to go out together with the next answers; the
  // hold ends before a receive that may wait.
  if (channel.has_whole_frame_read_ahead ())
    send_queue->hold ();
  else
    send_queue->release_hold ();
}

void rmt_receiver_thread_t::wait_for_request_room ()
{
  if (request_handler->has_room ())
    return;
  // What this thread holds back goes now: the code that makes room may be
  // waiting for it to be sent.
  if (send_queue)
    send_queue->release_hold ();
  while (!stop_requested () && channel.is_connected () && !request_handler->wait_for_room (room_wait_slice))
    {
    }
}

int32_t rmt_receiver_thread_t::receive_loop ()
{
  while (!stop_requested ())
    {
      wait_for_request_room ();
      if (stop_requested ())
        break;
      rmt_event_p event;
      bool to_sender = false;
      rmt_error_t result = receive_event (event, to_sender);
      hold_answers_while_more_is_read ();
      if (!result.ok ())
        {
          if (!stop_requested ())
            log->error ("data_receiver error: %s\n", result.description ());
          if (!channel.is_connected ())
            {
              if (!stop_requested ())
                log->error ("data_receiver: transport is not connected, exiting\n");
              rmt_on_transport_lost (*stop_flag, *answer_handler);
              if (send_queue)
                send_queue->wake_all ();
              return 0;
            }
        }
      if (!event || stop_requested ())
        continue;
      if (to_sender)
        {
          if (send_queue)
            send_queue->push (std::move (event));
          continue;
        }
      const bool answer = separator->is_for_answer_handler (true, *event);
      if (result.code == RMT_ERROR_UNSUPPORTED_EVENT || !answer)
        request_handler->handle (std::move (event));
      else
        answer_handler->handle (std::move (event));
    }
  return 0;
}
