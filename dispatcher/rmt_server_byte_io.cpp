#include "dispatcher/rmt_server_byte_io.h"

#include <algorithm>
#include <utility>

#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"

rmt_server_byte_io_t::rmt_server_byte_io_t (drop_reporter_t report_drop_) : report_drop (std::move (report_drop_))
{
}

void rmt_server_byte_io_t::set_streams (std::unique_ptr<rmt_server_streams_t> streams_)
{
  streams = std::move (streams_);
}

void rmt_server_byte_io_t::add (int32_t connection_id)
{
  connections.try_emplace (connection_id);
}

void rmt_server_byte_io_t::remove (int32_t connection_id)
{
  connections.erase (connection_id);
  dropped.erase (connection_id);
}

rmt_server_byte_io_t::connection_t *rmt_server_byte_io_t::find (int32_t connection_id)
{
  auto entry = connections.find (connection_id);
  return entry == connections.end () ? nullptr : &entry->second;
}

bool rmt_server_byte_io_t::has_pending_output (int32_t connection_id) const
{
  auto entry = connections.find (connection_id);
  return entry != connections.end () && entry->second.outgoing.pending () > 0;
}

rmt_error_t rmt_server_byte_io_t::receive (int32_t connection_id, const rmt_stop_flag_t *stop_flag,
                                           const header_check_t &check, const frame_router_t &route)
{
  connection_t *io = find (connection_id);
  if (!io)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  if (read_ahead.empty ())
    read_ahead.resize (static_cast<size_t> (read_ahead_bytes));
  int frames = 0;
  rmt_error_t failure;
  auto on_state = [&] (rmt_frame_reader_t::state_t state) {
    if (state == rmt_frame_reader_t::state_t::corrupted)
      {
        failure = rmt_error_t (RMT_ERROR_MESSAGE_CORRUPTED);
        return false;
      }
    // The header has just come (a body is never empty): nothing of the body
    // is in the reader yet.
    if (state == rmt_frame_reader_t::state_t::body && io->reader.bytes_done () == frame_header_size)
      return check (io->reader.header ());
    if (state != rmt_frame_reader_t::state_t::ready)
      return true;
    ++frames;
    return route (io->reader);
  };
  for (int reads = 0; reads < max_reads_per_receive && frames < max_frames_per_receive
                      && !(stop_flag && stop_flag->load ());
       ++reads)
    {
      // The rest of a long body straight into the reader; anything else
      // through the read-ahead buffer.
      int32_t room = 0;
      unsigned char *at = io->reader.space (room);
      const bool direct = room >= read_ahead_bytes;
      unsigned char *into = direct ? at : read_ahead.data ();
      const int32_t length = direct ? room : read_ahead_bytes;
      socket_transfer_t transfer = streams->receive_ready (connection_id, into, length);
      if (transfer.outcome == socket_outcome_t::nothing_moved)
        break;
      if (transfer.outcome == socket_outcome_t::peer_closed)
        return rmt_error_t (RMT_ERROR_CONNECTION_LOST);
      if (transfer.outcome == socket_outcome_t::failed)
        return rmt_error_t (RMT_ERROR_RECEIVE_ERROR, socket_error_text (transfer.error_number));
      const bool open = direct ? on_state (io->reader.took (transfer.count))
                               : io->reader.feed (read_ahead.data (), transfer.count, on_state);
      if (!failure.ok ())
        return failure;
      // Fewer bytes than there was room for: the stream holds no more now.
      if (!open || transfer.count < length)
        break;
    }
  return rmt_error_t ();
}

rmt_error_t rmt_server_byte_io_t::send_message (int32_t connection_id, const rmt_message_t &message)
{
  connection_t *io = find (connection_id);
  if (!io)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  if (!io->broken.ok ())
    return io->broken;
  uint64_t added = 0;
  rmt_error_t appended = io->outgoing.append_frame (message, message.peer_actor_id, added);
  if (!appended.ok ())
    return appended;
  return after_queued (connection_id, *io, added);
}

rmt_error_t rmt_server_byte_io_t::send_frame_bytes (int32_t connection_id, const unsigned char *frame, uint64_t size)
{
  connection_t *io = find (connection_id);
  if (!io)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  if (!io->broken.ok ())
    return io->broken;
  if (io->outgoing.pending () == 0 && !(holding_output && size <= max_held_bytes))
    {
      // Nothing waits: the peer takes what it can straight from the frame,
      // and only the rest is queued.
      uint64_t sent = 0;
      rmt_error_t result = send_taken (connection_id, *io, frame, size, sent);
      if (result.ok () && sent < size)
        io->outgoing.append_bytes (frame + sent, size - sent);
      return result;
    }
  io->outgoing.append_bytes (frame, size);
  return after_queued (connection_id, *io, size);
}

rmt_error_t rmt_server_byte_io_t::after_queued (int32_t connection_id, connection_t &io, uint64_t added)
{
  uint64_t waiting_before = io.outgoing.pending () - added;
  // Held bytes were never offered to the peer: only the others count as
  // not taken.
  uint64_t refused = waiting_before - io.held;
  if (refused > 0 && io.outgoing.pending () > max_pending_output)
    {
      if (report_drop)
        report_drop (connection_id, waiting_before);
      dropped.insert (connection_id);
      return mark_broken (io, make_error_with_text (RMT_ERROR_CONNECTION_LOST, "the receiver does not read"));
    }
  if (holding_output && io.held + added <= max_held_bytes)
    {
      if (io.held == 0)
        holding.push_back (connection_id);
      io.held += added;
      return rmt_error_t ();
    }
  io.held = 0;
  if (refused > 0)
    return rmt_error_t ();
  return write_pending (connection_id, io);
}

std::vector<int32_t> rmt_server_byte_io_t::end_hold ()
{
  holding_output = false;
  std::vector<int32_t> held_by;
  held_by.swap (holding);
  std::vector<int32_t> to_flush;
  for (int32_t connection_id : held_by)
    {
      connection_t *io = find (connection_id);
      if (!io || io->held == 0)
        continue;
      io->held = 0;
      to_flush.push_back (connection_id);
    }
  return to_flush;
}

rmt_error_t rmt_server_byte_io_t::flush (int32_t connection_id)
{
  connection_t *io = find (connection_id);
  if (!io || !io->broken.ok ())
    return rmt_error_t ();
  return write_pending (connection_id, *io);
}

rmt_error_t rmt_server_byte_io_t::write_pending (int32_t connection_id, connection_t &io)
{
  uint64_t sent = 0;
  rmt_error_t result = send_taken (connection_id, io, io.outgoing.front (), io.outgoing.pending (), sent);
  if (result.ok ())
    io.outgoing.sent (sent);
  return result;
}

rmt_error_t rmt_server_byte_io_t::send_taken (int32_t connection_id, connection_t &io, const unsigned char *data,
                                              uint64_t size, uint64_t &sent)
{
  sent = 0;
  while (sent < size)
    {
      int32_t length = static_cast<int32_t> (std::min<uint64_t> (size - sent, max_send_length));
      socket_transfer_t transfer = streams->send_ready (connection_id, data + sent, length);
      if (transfer.outcome == socket_outcome_t::nothing_moved)
        break;
      if (transfer.outcome == socket_outcome_t::peer_closed)
        return mark_broken (io, rmt_error_t (RMT_ERROR_CONNECTION_LOST));
      if (transfer.outcome == socket_outcome_t::failed)
        return mark_broken (io, rmt_error_t (RMT_ERROR_SEND_ERROR, socket_error_text (transfer.error_number)));
      sent += static_cast<uint64_t> (std::max (transfer.count, 0));
      if (transfer.count < length)
        break;
    }
  return rmt_error_t ();
}

rmt_error_t rmt_server_byte_io_t::mark_broken (connection_t &io, rmt_error_t failure)
{
  io.outgoing.discard ();
  io.held = 0;
  io.broken = failure;
  return failure;
}

void rmt_server_byte_io_t::take_dropped (rmt_close_list_t &close_list)
{
  close_list.insert (dropped.begin (), dropped.end ());
  dropped.clear ();
}
