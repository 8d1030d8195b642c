/*
 * Runs the connection's sender and receiver loops. The sender takes queued events, writes each
 * into an rmt_message_t and sends it; on_send_failed decides what becomes of a failure. The
 * receiver reads a frame, parses the XML, creates the event from its id and routes it to the
 * request or answer handler. Each loop ends on the shared stop flag or a lost transport. On a lost
 * transport, on_transport_lost sets the flag that ends the other loop and fails the pending
 * requests.
 */
#include "protocol/rmt_transfer_threads.h"

#include <chrono>

#include "protocol/base_events.h"
#include "protocol/event_ids.h"
#include "protocol/rmt_answer_handler.h"
#include "protocol/rmt_connection_log.h"
#include "protocol/rmt_error_codes.h"
#include "protocol/rmt_event_group.h"
#include "protocol/rmt_event_separator.h"
#include "protocol/rmt_message.h"
#include "protocol/rmt_send_queue.h"

namespace
{

// How long an idle sender waits before it looks at the stop flag again.
constexpr std::chrono::milliseconds sender_idle_wait {100};

// Gives the log a non-null text even for an id with no name or an empty one.
const char *event_name_for_log (int32_t id)
{
  const char *name = rmt_event_name (id);
  return name && *name ? name : "Unknown event";
}

} // namespace

// Both channels are built without receive limits; for the receiver this means a read waits until
// the stop flag or a transport failure.
rmt_transfer_thread_t::rmt_transfer_thread_t (const char *name, rmt_stop_flag_t *stop_flag_,
                                              abstract_transport *transport, rmt_answer_handler_t *answer_handler_,
                                              const rmt_event_separator_t *separator_, rmt_connection_log_t *log_,
                                              bool verbose_)
  : thread_class (name, true), stop_flag (stop_flag_), log (log_), channel (transport, stop_flag_, false),
    answer_handler (answer_handler_), separator (separator_), verbose (verbose_)
{
}

void rmt_transfer_thread_t::on_transport_lost ()
{
  // Both channels see the flag at their next wait without progress.
  stop_flag->exchange (1);
  answer_handler->on_connection_lost ();
}

rmt_sender_thread_t::rmt_sender_thread_t (rmt_stop_flag_t *stop_flag_, abstract_transport *transport,
                                          rmt_send_queue_t *send_queue_, rmt_answer_handler_t *answer_handler_,
                                          const rmt_event_separator_t *separator_, rmt_connection_log_t *log_,
                                          bool verbose_)
  : rmt_transfer_thread_t ("RMT Sender", stop_flag_, transport, answer_handler_, separator_, log_, verbose_),
    send_queue (send_queue_)
{
}

int32_t rmt_sender_thread_t::data_sender ()
{
  for (;;)
    {
      // Returns at the latest after 100 ms while idle. The stop flag is looked at only when
      // nothing was taken, so queued events are still sent after a stop.
      rmt_event_p event = send_queue->take (sender_idle_wait);
      if (!event)
        {
          if (stop_requested ())
            return 0;
          continue;
        }
      if (verbose)
        log->message ("sending event %s\n", event_name_for_log (event->id));
      rmt_message_t message;
      // A write failure skips the send and is handled like a send failure.
      rmt_error_t result = event->write (message);
      if (result.ok ())
        result = channel.send (message, message.peer_actor_id);
      if (result.ok ())
        continue;
      on_send_failed (*event, result);
      // A failure on a connected transport, such as a write error, does not end the loop.
      if (!channel.is_connected ())
        return 0;
    }
}

void rmt_sender_thread_t::on_send_failed (const rmt_event_t &event, const rmt_error_t &failure)
{
  log->error ("data_sender error: %s\n", failure.description ());
  // Events the separator routes to the answer handler are only logged: no error answer, and no
  // on_transport_lost even when disconnected.
  if (separator->is_for_answer_handler (false, event))
    return;
  if (channel.is_connected ())
    answer_handler->handle (event.make_error_answer (failure));
  else
    on_transport_lost ();
}

rmt_receiver_thread_t::rmt_receiver_thread_t (rmt_stop_flag_t *stop_flag_, abstract_transport *transport,
                                              const rmt_event_separator_t *separator_,
                                              rmt_answer_handler_t *answer_handler_,
                                              rmt_event_handler_t *request_handler_, rmt_connection_log_t *log_,
                                              bool verbose_)
  : rmt_transfer_thread_t ("RMT Receiver", stop_flag_, transport, answer_handler_, separator_, log_, verbose_),
    request_handler (request_handler_)
{
}

rmt_error_t rmt_receiver_thread_t::receive_message (rmt_message_t &message)
{
  // The peer actor id lands in the message's own field, where the event's read can see it.
  rmt_error_t result = channel.receive (message, message.peer_actor_id);
  if (!result.ok ())
    return result;
  // A parse failure keeps the request_number from the header, so receive_event can still answer
  // the frame.
  return message.parse_xml ();
}

rmt_error_t rmt_receiver_thread_t::receive_event (rmt_event_p &event)
{
  rmt_message_t message;
  rmt_error_t result = receive_message (message);
  if (result.ok ())
    {
      rmt_error_t id_error;
      const int32_t id = static_cast<int32_t> (message.get_event_id (&id_error));
      // An id that cannot be read wins over every later step.
      if (!id_error.ok ())
        result = std::move (id_error);
      else if (rmt_event_p created = create_event_by_id (id))
        {
          // The read result is kept as the outcome, and the created event is kept even when the
          // read fails.
          result = created->read (message);
          event = std::move (created);
        }
      else
        result = rmt_error_t (RMT_ERROR_UNSUPPORTED_EVENT);
    }
  // A request_number of -1 means the header gave no request to answer. Otherwise the error event
  // replaces any event already created.
  if (!result.ok () && message.request_number != -1)
    event = message.make_error_event (result);
  return result;
}

int32_t rmt_receiver_thread_t::data_receiver ()
{
  while (!stop_requested ())
    {
      rmt_event_p event;
      rmt_error_t result = receive_event (event);
      if (!result.ok ())
        {
          // Failures after a stop request are not logged; a stop usually ends the current wait
          // with an interrupt.
          if (!stop_requested ())
            log->error ("data_receiver error: %s\n", result.description ());
          // A failure with the transport still connected came from decoding, so the loop goes on
          // and delivers any error event.
          if (!channel.is_connected ())
            {
              if (!stop_requested ())
                log->error ("data_receiver: transport is not connected, exiting\n");
              on_transport_lost ();
              return 0;
            }
        }
      // An event that arrives after a stop request is dropped undelivered.
      if (!event || stop_requested ())
        continue;
      const bool answer = separator->is_for_answer_handler (true, *event);
      // An event for an unsupported id goes to the request handler whatever the separator says.
      if (result.code == RMT_ERROR_UNSUPPORTED_EVENT || !answer)
        request_handler->handle (std::move (event));
      else
        answer_handler->handle (std::move (event));
    }
  return 0;
}
