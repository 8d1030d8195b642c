/*
 * Frames XML messages over a borrowed transport. On send, the message is packed into the reused
 * send_buffer and the trailer is appended. Then a header with the peer actor id, request number
 * and body length is written, followed by the body. On receive, the fixed-size header is read and
 * checked against max_body_length, then exactly body_length bytes go into a fresh buffer for
 * read_frame_body. Both directions move bytes through move_all_bytes. Only the public send and
 * receive close the transport on failure; the private frame methods just report.
 */
#include "protocol/message_channel.h"

#include <array>
#include <limits>

#include "protocol/rmt_error_codes.h"

namespace
{

// Waits without progress that one write_bytes (or one limited read_bytes)
// tolerates.
constexpr int max_waits_without_progress = 5;
// The scratch buffer of outgoing frames is kept up to this capacity.
constexpr uint64_t kept_send_buffer_capacity = 1024 * 1024;

using header_bytes_t = std::array<unsigned char, frame_header_size>;

// Calls move (bytes done so far, out count) until `length` bytes have moved.
// A wait without progress ends the loop with 2 when the stop flag is set,
// and with 1 at the fifth such wait when waits are limited; any other
// failure is returned as it is.
template <typename Move>
rmt_error_t move_all_bytes (int32_t length, bool limit_waits, const rmt_stop_flag_t *stop_flag, Move move)
{
  // Bytes moved so far; passed to move so each call continues where the last one stopped.
  int32_t done = 0;
  int waits = 0;
  for (;;)
    {
      int32_t count = 0;
      // A call that succeeds but moves 0 bytes counts as a wait without progress, the same as a
      // transport_nothing_moved result.
      rmt_error_t result = move (done, count);
      if (result.ok () && count > 0)
        {
          done += count;
          // With length 10 and moves of 6 then 4, done becomes 6 and then 10, and the transfer
          // ends with success.
          if (done >= length)
            return rmt_error_t ();
          // Skipping the stop check here means a stop request is seen only after a call that moved
          // nothing.
          continue;
        }
      // Any other transport failure ends the transfer at once; bytes already moved are not taken
      // back.
      if (!result.ok () && result.code != transport_nothing_moved)
        return result;
      if (stop_flag && stop_flag->load () != 0)
        return rmt_error_t (RMT_ERROR_EXIT_INTERRUPT);
      // waits is incremented before the comparison, so the 1st to 4th empty waits loop again and
      // the 5th returns a time-out. Without limit_waits, only the stop flag or a transport failure
      // ends a stalled transfer.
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
  rmt_error_t result = send_frame (message, peer_actor_id);
  // Runs whether or not the send succeeded. A buffer grown past 1 MiB is released; a smaller one
  // keeps its capacity for the next frame.
  if (send_buffer.capacity > kept_send_buffer_capacity)
    send_buffer.release ();
  if (!result.ok ())
    transport->close ();
  return result;
}

rmt_error_t rmt_message_channel_t::receive (xml_message_t &message, int32_t &peer_actor_id)
{
  rmt_error_t result = receive_frame (message, peer_actor_id);
  if (!result.ok ())
    transport->close ();
  return result;
}

rmt_error_t rmt_message_channel_t::send_frame (const xml_message_t &message, int32_t peer_actor_id)
{
  if (!transport->is_connected ())
    return rmt_error_t (RMT_ERROR_NOT_READY);
  // The buffer still holds the previous frame, so it is emptied before pack writes into it.
  send_buffer.clear ();
  rmt_error_t result = message.pack (send_buffer);
  if (!result.ok ())
    return result;
  // The trailer is counted in body_length, since the size is taken after this append.
  send_buffer.append_int32 (static_cast<int32_t> (frame_trailer));
  // The header carries the length as int32_t, so a larger body is refused before any byte reaches
  // the transport.
  if (send_buffer.size > static_cast<uint64_t> (std::numeric_limits<int32_t>::max ()))
    return rmt_error_t (RMT_ERROR_CANNOT_PACK);
  int32_t body_length = static_cast<int32_t> (send_buffer.size);
  header_bytes_t header;
  write_frame_header (header.data (), frame_header_t {peer_actor_id, message.request_number, body_length});
  // The header and the body are written by separate calls, each with its own count of waits
  // without progress.
  result = write_bytes (header.data (), frame_header_size);
  if (!result.ok ())
    return result;
  // If this fails, the header is already on the wire and the frame stays partial.
  return write_bytes (send_buffer.storage, body_length);
}

rmt_error_t rmt_message_channel_t::write_bytes (const unsigned char *data, int32_t length)
{
  return move_all_bytes (length, true, stop_flag, [&] (int32_t done, int32_t &count) {
    return transport->send (data + done, length - done, count);
  });
}

rmt_error_t rmt_message_channel_t::receive_frame (xml_message_t &message, int32_t &peer_actor_id)
{
  message = xml_message_t ();
  peer_actor_id = -1;
  if (!transport->is_connected ())
    return rmt_error_t (RMT_ERROR_NOT_READY);
  int32_t body_length = 0;
  rmt_error_t result = read_header (message, peer_actor_id, body_length);
  if (!result.ok ())
    return result;
  // Sized exactly to the announced length. read_header has already capped it at max_body_length,
  // so this allocation is bounded.
  packed_buffer body;
  body.resize (static_cast<uint64_t> (body_length));
  result = read_bytes (body.storage, body_length);
  if (!result.ok ())
    return result;
  return read_frame_body (body, message);
}

rmt_error_t rmt_message_channel_t::read_header (xml_message_t &message, int32_t &peer_actor_id,
                                                int32_t &body_length)
{
  header_bytes_t header;
  rmt_error_t result = read_bytes (header.data (), frame_header_size);
  if (!result.ok ())
    return result;
  frame_header_t fields;
  if (!read_frame_header (header.data (), max_body_length, fields))
    return rmt_error_t (RMT_ERROR_MESSAGE_CORRUPTED);
  // The fields are copied out only after read_frame_header accepted them.
  peer_actor_id = fields.peer_actor_id;
  message.request_number = fields.request_number;
  body_length = fields.body_length;
  return rmt_error_t ();
}

rmt_error_t rmt_message_channel_t::read_bytes (unsigned char *buffer, int32_t length)
{
  // Waits are limited only when limit_receive_retries is set. Otherwise a silent peer keeps the
  // read going until the stop flag or a transport failure.
  return move_all_bytes (length, limit_receive_retries, stop_flag, [&] (int32_t done, int32_t &count) {
    return transport->receive (buffer + done, length - done, count);
  });
}
