/*
 * Turns whole XML messages into frames on an abstract_transport and back. pack_frames puts all
 * outgoing frames into send_buffer. write_rest then loops through move_all_bytes with limited
 * waits, or write_without_waiting moves what send_now takes and leaves send_done marking the rest
 * for finish_send. end_send then frees a large buffer, closes the transport on failure and reports
 * the bytes through frames_ended. A receive reads the header, then the body into receive_body,
 * through receive_some, which serves the read-ahead range ahead[ahead_begin, ahead_end) before
 * calling the transport.
 */
#include "protocol/transport/message_channel.h"

#include <algorithm>
#include <array>

#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// Waits in a row without progress after which the writing of a frame (or a
// limited read_bytes) gives up: a peer that takes nothing for that long.
constexpr int max_waits_without_progress = 5;
// The scratch buffer of outgoing frames is kept up to this capacity.
constexpr uint64_t kept_send_buffer_capacity = 1024 * 1024;

using header_bytes_t = std::array<unsigned char, frame_header_size>;

// Calls move (bytes done so far, out count) until `length` bytes have moved.
// A wait without progress ends the loop with 2 when the stop flag is set,
// and with 1 at the fifth such wait in a row when waits are limited (bytes
// that move start the count again); any other failure is returned as it
// is.
template <typename Move>
rmt_error_t move_all_bytes (int32_t length, bool limit_waits, const rmt_stop_flag_t *stop_flag, Move move)
{
  int32_t done = 0;
  int waits = 0;
  for (;;)
    {
      int32_t count = 0;
      rmt_error_t result = move (done, count);
      // A success with a count of 0 counts as a wait without progress, like
      // transport_nothing_moved.
      if (result.ok () && count > 0)
        {
          done += count;
          if (done >= length)
            return rmt_error_t ();
          // Progress resets the count: 4 empty waits, then one byte moving, sets it back to 0, so
          // only 5 empty waits in a row give up.
          waits = 0;
          continue;
        }
      if (!result.ok () && result.code != transport_nothing_moved)
        return result;
      // The stop flag is looked at only after a wait without progress, never while bytes keep
      // moving.
      if (stop_flag && stop_flag->load () != 0)
        return rmt_error_t (RMT_ERROR_EXIT_INTERRUPT);
      // Without the limit the loop ends only on completion, the stop flag or a failure.
      if (limit_waits && ++waits >= max_waits_without_progress)
        return rmt_error_t (RMT_ERROR_TIMEOUT);
    }
}

}

rmt_message_channel_t::rmt_message_channel_t (abstract_transport *transport_, const rmt_stop_flag_t *stop_flag_,
                                              bool limit_receive_retries_)
  : transport (transport_), stop_flag (stop_flag_), limit_receive_retries (limit_receive_retries_)
{
  send_buffer.growth_mode = 1;
}

bool rmt_message_channel_t::is_connected () const
{
  return transport->is_connected ();
}

rmt_error_t rmt_message_channel_t::send (const xml_message_t &message, int32_t peer_actor_id)
{
  // A single frame takes the same path as a batch of one.
  const outgoing_frame_t frame {&message, peer_actor_id};
  rmt_error_t result = pack_frames (&frame, 1);
  // Through end_unwritten_send, so that a frame refused for its length leaves the transport open.
  if (!result.ok ())
    return end_unwritten_send (std::move (result));
  return end_send (write_rest ());
}

rmt_error_t rmt_message_channel_t::send_without_waiting (const xml_message_t &message, int32_t peer_actor_id,
                                                         bool &finished)
{
  const outgoing_frame_t frame {&message, peer_actor_id};
  return send_frames_without_waiting (&frame, 1, finished);
}

rmt_error_t rmt_message_channel_t::send_frames_without_waiting (const outgoing_frame_t *frames, size_t count,
                                                                bool &finished)
{
  // Preset, so that a packing failure reports the send as finished.
  finished = true;
  rmt_error_t result = pack_frames (frames, count);
  if (!result.ok ())
    return end_unwritten_send (std::move (result));
  result = write_without_waiting (finished);
  // Only an unfailed, incomplete write stays unfinished; send_buffer and send_done keep the rest,
  // and frames_ended waits for finish_send.
  if (result.ok () && !finished)
    {
      unfinished = true;
      return result;
    }
  finished = true;
  return end_send (std::move (result));
}

rmt_error_t rmt_message_channel_t::finish_send ()
{
  // Cleared before writing, so that even a failed finish_send leaves nothing unfinished.
  unfinished = false;
  return end_send (write_rest ());
}

rmt_error_t rmt_message_channel_t::end_send (rmt_error_t result)
{
  // Taken before the buffer may be released; it counts every packed byte, including on failure.
  const uint64_t written = send_buffer.size;
  if (send_buffer.capacity > kept_send_buffer_capacity)
    send_buffer.release ();
  // Closing lets the other channel over this transport see the failure as a closed transport.
  if (!result.ok ())
    transport->close ();
  // No notice when the buffer holds nothing.
  if (written > 0)
    transport->frames_ended (written);
  return result;
}

rmt_error_t rmt_message_channel_t::end_unwritten_send (rmt_error_t result)
{
  // Nothing went out: a frame refused for its length leaves the stream as
  // it was, ready for the next frame.
  if (result.code == RMT_ERROR_INVALID_SIZE)
    {
      if (send_buffer.capacity > kept_send_buffer_capacity)
        send_buffer.release ();
      return result;
    }
  return end_send (std::move (result));
}

rmt_error_t rmt_message_channel_t::receive (xml_message_t &message, int32_t &peer_actor_id)
{
  rmt_error_t result = receive_frame (message, peer_actor_id);
  if (!result.ok ())
    {
      // Read-ahead bytes are dropped, since after a failed frame they need not start at a frame
      // boundary.
      ahead_begin = ahead_end = 0;
      transport->close ();
    }
  return result;
}

void rmt_message_channel_t::set_read_ahead (int32_t capacity)
{
  // A negative capacity becomes 0; any bytes already read ahead are dropped.
  ahead.assign (static_cast<size_t> (std::max (capacity, 0)), 0);
  ahead_begin = ahead_end = 0;
}

rmt_error_t rmt_message_channel_t::pack_frames (const outgoing_frame_t *frames, size_t count)
{
  if (!transport->is_connected ())
    return rmt_error_t (RMT_ERROR_NOT_READY);
  // Header, body and trailer of every frame in one buffer, so that they go
  // out in one write.
  send_buffer.clear ();
  // The next write starts at the first byte of the new frames.
  send_done = 0;
  for (size_t n = 0; n < count; ++n)
    {
      rmt_error_t packed = append_frame (send_buffer, *frames[n].message, frames[n].peer_actor_id);
      if (!packed.ok ())
        {
          // One failing frame clears the whole batch, so none of the earlier frames go out either.
          send_buffer.clear ();
          return packed;
        }
    }
  return rmt_error_t ();
}

rmt_error_t rmt_message_channel_t::write_rest ()
{
  // Starts at send_done, so finish_send continues where send_now stopped; for send it is 0.
  const unsigned char *data = send_buffer.storage + send_done;
  const int32_t length = static_cast<int32_t> (send_buffer.size) - send_done;
  return move_all_bytes (length, true, stop_flag, [&] (int32_t done, int32_t &count) {
    return transport->send (data + done, length - done, count);
  });
}

rmt_error_t rmt_message_channel_t::write_without_waiting (bool &finished)
{
  const int32_t length = static_cast<int32_t> (send_buffer.size);
  while (send_done < length)
    {
      int32_t count = 0;
      rmt_error_t result = transport->send_now (send_buffer.storage + send_done, length - send_done, count);
      // A count of 0 with success is treated as a full endpoint.
      if (result.ok () && count > 0)
        {
          send_done += count;
          continue;
        }
      if (!result.ok () && result.code != transport_nothing_moved)
        return result;
      finished = false;
      return rmt_error_t ();
    }
  finished = true;
  return rmt_error_t ();
}

bool rmt_message_channel_t::has_whole_frame_read_ahead () const
{
  const size_t buffered = ahead_end - ahead_begin;
  if (buffered < static_cast<size_t> (frame_header_size))
    return false;
  frame_header_t fields;
  // An invalid header counts as ready, so the caller's receive reports the corruption without
  // waiting.
  if (!read_frame_header (ahead.data () + ahead_begin, max_body_length, fields))
    return true; // the next receive fails at once
  // E.g. a header announcing a body of 100 bytes, with 110 bytes buffered, leaves 90 after the
  // header, which is not enough: false.
  return buffered - frame_header_size >= static_cast<size_t> (fields.body_length);
}

rmt_error_t rmt_message_channel_t::receive_frame (xml_message_t &message, int32_t &peer_actor_id)
{
  // Reset first, so that even a NOT_READY result leaves a fresh message.
  message.reset (kept_receive_capacity);
  peer_actor_id = -1;
  if (!transport->is_connected ())
    return rmt_error_t (RMT_ERROR_NOT_READY);
  int32_t body_length = 0;
  rmt_error_t result = read_header (message, peer_actor_id, body_length);
  if (!result.ok ())
    return result;
  // Clearing before resizing makes the buffer hold exactly body_length bytes.
  receive_body.clear ();
  receive_body.resize (static_cast<uint64_t> (body_length));
  result = read_bytes (receive_body.storage, body_length);
  if (result.ok ())
    result = read_frame_body (receive_body, message);
  // A large buffer is freed whether the body succeeded or failed.
  if (receive_body.capacity > kept_receive_capacity)
    receive_body.release ();
  // Reached only once a valid header was read; it reports the header and the announced body even
  // when the body failed.
  transport->frames_ended (uint64_t (frame_header_size) + uint64_t (body_length));
  return result;
}

rmt_error_t rmt_message_channel_t::read_header (xml_message_t &message, int32_t &peer_actor_id,
                                                int32_t &body_length)
{
  header_bytes_t header;
  rmt_error_t result = read_bytes (header.data (), frame_header_size);
  if (!result.ok ())
    return result;
  frame_header_t fields;
  // The announced length is checked against max_body_length here, before the body buffer is sized.
  if (!read_frame_header (header.data (), max_body_length, fields))
    return rmt_error_t (RMT_ERROR_MESSAGE_CORRUPTED);
  peer_actor_id = fields.peer_actor_id;
  message.request_number = fields.request_number;
  body_length = fields.body_length;
  return rmt_error_t ();
}

rmt_error_t rmt_message_channel_t::read_bytes (unsigned char *buffer, int32_t length)
{
  return move_all_bytes (length, limit_receive_retries, stop_flag, [&] (int32_t done, int32_t &count) {
    return receive_some (buffer + done, length - done, count);
  });
}

rmt_error_t rmt_message_channel_t::receive_some (unsigned char *buffer, int32_t length, int32_t &count)
{
  // The read-ahead buffer is refilled only when it is empty and the request is smaller than its
  // capacity. E.g. with 65536 bytes of capacity, a 20-byte header fills it, while a 1 MiB body
  // requested on an empty buffer goes straight to the caller. With no read-ahead set (size 0),
  // every read goes straight to the caller.
  if (ahead_begin == ahead_end && static_cast<size_t> (length) < ahead.size ())
    {
      int32_t got = 0;
      rmt_error_t result = transport->receive (ahead.data (), static_cast<int32_t> (ahead.size ()), got);
      // A failure or an empty wait passes through, and the caller's count stays 0.
      if (!result.ok () || got <= 0)
        return result;
      ahead_begin = 0;
      ahead_end = static_cast<size_t> (got);
    }
  if (ahead_begin == ahead_end)
    return transport->receive (buffer, length, count);
  // At most what was asked for is handed out; the rest stays for the next call.
  size_t taken = std::min (static_cast<size_t> (length), ahead_end - ahead_begin);
  std::copy_n (ahead.data () + ahead_begin, taken, buffer);
  ahead_begin += taken;
  count = static_cast<int32_t> (taken);
  return rmt_error_t ();
}
