/*
 * Turns outgoing events into messages, checks each frame's length and sends the frames through one
 * channel. write_message serializes the event and checks its length, putting a refusal in place of
 * an answer that does not fit. send, both send_without_waiting forms and finish then hand messages
 * to the channel. Every failure goes through on_send_failed, which logs it and then drops an
 * answer, returns an error answer for a request, or treats the transport as lost. Between calls
 * the writer keeps only unfinished_event and lost.
 */
#include "protocol/connection/rmt_frame_writer.h"

#include "protocol/wire/event_ids.h"
#include "protocol/wire/wire_frame.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "protocol/connection/rmt_connection_log.h"
#include "protocol/connection/rmt_event_separator.h"
#include "protocol/events/rmt_message.h"

namespace
{

const char *event_name_for_log (int32_t id)
{
  const char *name = rmt_event_name (id);
  // A null name and an empty name from rmt_event_name are both logged as the fixed placeholder.
  return name && *name ? name : "Unknown event";
}

} // namespace

void rmt_on_transport_lost (rmt_stop_flag_t &stop_flag, rmt_answer_handler_t &answer_handler)
{
  stop_flag.exchange (1);
  answer_handler.on_connection_lost ();
}

rmt_frame_writer_t::rmt_frame_writer_t (rmt_stop_flag_t *stop_flag_, abstract_transport *transport,
                                        rmt_answer_handler_t *answer_handler_, const rmt_event_separator_t *separator_,
                                        rmt_connection_log_t *log_, bool verbose_)
  : stop_flag (stop_flag_), channel (transport, stop_flag_, false), answer_handler (answer_handler_),
    separator (separator_), log (log_), verbose (verbose_)
{
}

bool rmt_frame_writer_t::write_message (const rmt_event_t &event, rmt_message_t &message)
{
  if (verbose)
    log->message ("sending event %s\n", event_name_for_log (event.id));
  // Asked before writing, because the direction picks the word in the size error and decides
  // whether a failure turns into a refusal.
  const bool answer = separator->is_for_answer_handler (false, event);
  rmt_error_t written = event.write (message);
  if (written.ok ())
    written = check_frame_body_length (frame_body_length (message), answer ? "answer" : "request");
  if (written.ok ())
    return true;
  // An error answer too long to send (a long text) is refused in its turn:
  // the refusal's own text is short.
  if (answer && event.id != RMT_EVENT_NOTIFICATION)
    return write_refusal (event, written, message);
  on_send_failed (event, written);
  return false;
}

bool rmt_frame_writer_t::write_refusal (const rmt_event_t &answer, const rmt_error_t &failure, rmt_message_t &message)
{
  log->error ("data_sender error: %s\n", failure.description ());
  // The message is reset, so nothing from the failed write stays in it under the refusal.
  message = rmt_message_t ();
  rmt_error_t written = answer.make_error_answer (failure)->write (message);
  // If even the refusal does not fit, on_send_failed gets the original answer, logs the failure a
  // second time and drops the answer.
  if (written.ok ())
    written = check_frame_length (message);
  if (written.ok ())
    return true;
  on_send_failed (answer, written);
  return false;
}

void rmt_frame_writer_t::send (rmt_event_p event)
{
  rmt_message_t message;
  if (!write_message (*event, message))
    return;
  // An answer is not needed once written (see keep_unfinished).
  if (separator->is_for_answer_handler (false, *event))
    event.reset ();
  rmt_error_t sent = channel.send (message, message.peer_actor_id);
  if (sent.ok ())
    return;
  if (event)
    on_send_failed (*event, sent);
  else
    note_failure (sent, false);
}

bool rmt_frame_writer_t::send_without_waiting (rmt_event_p &event)
{
  rmt_message_t message;
  // A failure already handled in write_message counts as done, so the caller goes on to the next
  // event.
  if (!write_message (*event, message))
    return true;
  bool finished = true;
  rmt_error_t sent = channel.send_without_waiting (message, message.peer_actor_id, finished);
  if (!sent.ok ())
    on_send_failed (*event, sent);
  else if (!finished)
    {
      keep_unfinished (event);
      return false;
    }
  return true;
}

bool rmt_frame_writer_t::send_without_waiting (std::vector<rmt_event_p> &events)
{
  std::vector<rmt_message_t> messages (events.size ());
  std::vector<rmt_message_channel_t::outgoing_frame_t> frames;
  std::vector<size_t> written;
  frames.reserve (events.size ());
  written.reserve (events.size ());
  for (size_t n = 0; n < events.size (); ++n)
    if (write_message (*events[n], messages[n]))
      {
        // Only the messages that were written go out, still in their order; `written` maps each
        // frame back to the index of its event.
        frames.push_back ({&messages[n], messages[n].peer_actor_id});
        written.push_back (n);
      }
  if (frames.empty ())
    return true;
  bool finished = true;
  rmt_error_t sent = channel.send_frames_without_waiting (frames.data (), frames.size (), finished);
  if (!sent.ok ())
    {
      for (size_t n = 0; n < written.size (); ++n)
        on_send_failed (*events[written[n]], sent, n > 0);
      return true;
    }
  if (finished)
    return true;
  // A later failure to finish loses the transport, which fails every
  // pending request; the last event stands for them in the log.
  keep_unfinished (events[written.back ()]);
  return false;
}

void rmt_frame_writer_t::keep_unfinished (rmt_event_p &event)
{
  // A failure to finish an answer's frame needs nothing of the answer
  // (nobody waits for it): its values are freed now rather than kept as
  // long as its frame takes to go out.
  if (!separator->is_for_answer_handler (false, *event))
    unfinished_event = std::move (event);
}

void rmt_frame_writer_t::finish ()
{
  // Taken out first, so the writer holds no event whatever the outcome; a null event means the
  // unfinished frame was an answer's.
  rmt_event_p event = std::move (unfinished_event);
  rmt_error_t sent = channel.finish_send ();
  if (sent.ok ())
    return;
  if (event)
    on_send_failed (*event, sent);
  else
    note_failure (sent, false);
}

bool rmt_frame_writer_t::note_failure (const rmt_error_t &failure, bool logged)
{
  if (!logged)
    log->error ("data_sender error: %s\n", failure.description ());
  // This is the only place `lost` changes, and it only goes from false to true.
  const bool connected = channel.is_connected ();
  if (!connected)
    lost = true;
  return connected;
}

void rmt_frame_writer_t::on_send_failed (const rmt_event_t &event, const rmt_error_t &failure, bool logged)
{
  const bool connected = note_failure (failure, logged);
  if (separator->is_for_answer_handler (false, event))
    return;
  if (connected)
    answer_handler->handle (event.make_error_answer (failure));
  else
    rmt_on_transport_lost (*stop_flag, *answer_handler);
}
