/*
 * Keeps each connection's reader, outgoing queue and send counters, and moves bytes between them
 * and the streams object. receive reads either into the shared read-ahead buffer or straight into
 * the reader's space, and passes every reader state through one gate-and-route callback. Sends
 * either go out at once through send_taken, are queued in outgoing, or are held while
 * holding_output is set; write_pending later drains the queue. sent_total, waiting_since_us and
 * queued_at_since track how far each peer has taken bytes. A failed send stores its error in
 * broken through mark_broken, which lists the id in newly_broken until take_newly_broken collects
 * it.
 */
#include "dispatcher/rmt_server_byte_io.h"

#include <algorithm>
#include <utility>

#include "foundation/clock_services.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/events/rmt_message.h"

void rmt_server_byte_io_t::set_streams (std::unique_ptr<rmt_server_streams_t> streams_)
{
  streams = std::move (streams_);
}

void rmt_server_byte_io_t::add (int32_t connection_id)
{
  // try_emplace leaves an existing connection untouched, so adding a known id again keeps its
  // reader and queue.
  connections.try_emplace (connection_id);
}

void rmt_server_byte_io_t::remove (int32_t connection_id)
{
  connections.erase (connection_id);
  // Dropping the id here keeps take_newly_broken from reporting a connection that is gone;
  // end_hold skips ids still in holding because find fails.
  newly_broken.erase (std::remove (newly_broken.begin (), newly_broken.end (), connection_id), newly_broken.end ());
}

rmt_server_byte_io_t::connection_t *rmt_server_byte_io_t::find (int32_t connection_id)
{
  auto entry = connections.find (connection_id);
  return entry == connections.end () ? nullptr : &entry->second;
}

const rmt_server_byte_io_t::connection_t *rmt_server_byte_io_t::find (int32_t connection_id) const
{
  auto entry = connections.find (connection_id);
  return entry == connections.end () ? nullptr : &entry->second;
}

uint64_t rmt_server_byte_io_t::pending (int32_t connection_id) const
{
  const connection_t *io = find (connection_id);
  return io ? io->outgoing.pending () : 0;
}

uint64_t rmt_server_byte_io_t::queue_end (int32_t connection_id) const
{
  const connection_t *io = find (connection_id);
  // sent_total counts what the peer took, so adding pending gives the end: 1000 sent with 200
  // pending puts it at 1200.
  return io ? io->sent_total + io->outgoing.pending () : 0;
}

uint64_t rmt_server_byte_io_t::waiting_before (int32_t connection_id, uint64_t position) const
{
  const connection_t *io = find (connection_id);
  if (!io)
    return 0;
  // Bytes taken back or discarded never go: the queue may end before it.
  const uint64_t end = std::min (position, io->sent_total + io->outgoing.pending ());
  // Example: sent_total 1000, pending 200, position 1150 gives end 1150 and 150 waiting; position
  // 900 gives 0, those bytes already went.
  return end > io->sent_total ? end - io->sent_total : 0;
}

int64_t rmt_server_byte_io_t::waiting_since_us (int32_t connection_id) const
{
  const connection_t *io = find (connection_id);
  return io && io->outgoing.pending () > 0 ? io->waiting_since_us : -1;
}

const rmt_frame_reader_t *rmt_server_byte_io_t::reader (int32_t connection_id) const
{
  const connection_t *io = find (connection_id);
  return io ? &io->reader : nullptr;
}

bool rmt_server_byte_io_t::has_buffered_input (int32_t connection_id) const
{
  const connection_t *io = find (connection_id);
  // A ready reader holds a whole frame the gate held at an earlier receive.
  return io && (!io->unread.empty () || io->reader.state () == rmt_frame_reader_t::state_t::ready);
}

template <typename on_state_t>
bool rmt_server_byte_io_t::feed_reader (connection_t &io, const unsigned char *bytes, int32_t count,
                                        on_state_t &on_state)
{
  bool going = true;
  // feed stops once on_state returns false; taken says how far the reader got, so the rest is kept
  // rather than lost.
  const int32_t taken = io.reader.feed (bytes, count, [&] (rmt_frame_reader_t::state_t state) {
    going = on_state (state);
    return going;
  });
  if (taken < count)
    io.unread.assign (bytes + taken, bytes + count);
  return going;
}

rmt_error_t rmt_server_byte_io_t::receive (int32_t connection_id, const rmt_stop_flag_t *stop_flag,
                                           const input_gate_t &gate, const frame_router_t &route, bool *drained)
{
  bool drained_here = false;
  // With no flag given, writes go to a local, so the code below may always set it.
  if (!drained)
    drained = &drained_here;
  *drained = false;
  connection_t *io = find (connection_id);
  if (!io)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  if (read_ahead.empty ())
    read_ahead.resize (static_cast<size_t> (read_ahead_bytes));
  rmt_frame_reader_t &reader = io->reader;
  int frames = 0;
  rmt_error_t failure;
  // Whether to go on after the reader came to `state`.
  auto on_state = [&] (rmt_frame_reader_t::state_t state) {
    if (state == rmt_frame_reader_t::state_t::corrupted)
      {
        failure = rmt_error_t (RMT_ERROR_MESSAGE_CORRUPTED);
        return false;
      }
    // The header has just come (a body is never empty): nothing of the body
    // is in the reader yet.
    const bool header_came = state == rmt_frame_reader_t::state_t::body && reader.bytes_done () == frame_header_size;
    if (!header_came && state != rmt_frame_reader_t::state_t::ready)
      return true;
    // A hold or close leaves failure empty, so receive then returns success.
    if (gate (reader) != flow_t::take)
      return false;
    if (state != rmt_frame_reader_t::state_t::ready)
      {
        // Only a header that has just come reaches here, so the body's room is reserved before any
        // body byte is read.
        reserve_whole_body (reader);
        return true;
      }
    // Only routed frames count toward max_frames_per_receive.
    ++frames;
    return route (reader);
  };
  int reads = 0;
  while (frames < max_frames_per_receive && !(stop_flag && stop_flag->load ()))
    {
      // A frame held whole before.
      if (reader.state () == rmt_frame_reader_t::state_t::ready)
        {
          if (!on_state (reader.state ()))
            return failure;
          continue;
        }
      // Asked before any read, so a hold leaves everything in place.
      if (gate (reader) != flow_t::take)
        return failure;
      // Bytes read past a frame held before.
      if (!io->unread.empty ())
        {
          std::vector<unsigned char> bytes;
          bytes.swap (io->unread);
          // The swapped-out bytes are fed; what the reader leaves goes back into unread through
          // feed_reader.
          if (!feed_reader (*io, bytes.data (), static_cast<int32_t> (bytes.size ()), on_state))
            return failure;
          continue;
        }
      // Only real stream reads count; the post-increment allows exactly max_reads_per_receive
      // reads before the break.
      if (reads++ == max_reads_per_receive)
        break;
      // The rest of a long body straight into the reader; anything else
      // through the read-ahead buffer.
      int32_t room = 0;
      unsigned char *at = reader.space (room);
      // When the reader offers at least read_ahead_bytes of room the read goes straight into it;
      // with less, say 10 KiB of a body left, it lands in read_ahead, where the next frame's start
      // may come in the same call.
      const bool direct = room >= read_ahead_bytes;
      unsigned char *into = direct ? at : read_ahead.data ();
      const int32_t length = direct ? room : read_ahead_bytes;
      socket_transfer_t transfer = streams->receive_ready (connection_id, into, length);
      if (transfer.outcome == socket_outcome_t::nothing_moved)
        {
          *drained = true;
          break;
        }
      if (transfer.outcome == socket_outcome_t::peer_closed)
        return rmt_error_t (RMT_ERROR_CONNECTION_LOST);
      if (transfer.outcome == socket_outcome_t::failed)
        return rmt_error_t (RMT_ERROR_RECEIVE_ERROR, socket_error_text (transfer.error_number));
      // took counts the bytes placed directly and returns the reader's new state, handled like any
      // fed state.
      const bool going = direct ? on_state (reader.took (transfer.count))
                                : feed_reader (*io, read_ahead.data (), transfer.count, on_state);
      if (!going)
        return failure;
      // Fewer bytes than there was room for: the stream holds no more now.
      if (transfer.count < length)
        {
          *drained = true;
          break;
        }
    }
  return rmt_error_t ();
}

void rmt_server_byte_io_t::reserve_whole_body (rmt_frame_reader_t &reader)
{
  const uint64_t body = static_cast<uint64_t> (reader.header ().body_length);
  if (body < min_reserved_body)
    return;
  uint64_t promised = 0;
  for (const auto &[connection_id, io] : connections)
    promised += io.reader.promised_bytes ();
  if (promised + body > max_promised_bytes)
    return;
  packed_buffer room;
  // The spare buffer is used when it can take the whole frame; otherwise reserve_frame is called
  // without a buffer.
  if (spare.take (frame_header_size + body, room, monotonic_microseconds ()))
    reader.reserve_frame (room);
  else
    reader.reserve_frame ();
}

rmt_error_t rmt_server_byte_io_t::send_message (int32_t connection_id, const rmt_message_t &message)
{
  connection_t *io = find (connection_id);
  if (!io)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  // A broken output returns its stored failure without touching the queue.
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
  return send_frames (connection_id, frame, size, nullptr);
}

rmt_error_t rmt_server_byte_io_t::send_frame_buffer (int32_t connection_id, packed_buffer &&frames)
{
  return send_frames (connection_id, frames.storage, frames.size, &frames);
}

rmt_error_t rmt_server_byte_io_t::send_frames (int32_t connection_id, const unsigned char *frame, uint64_t size,
                                               packed_buffer *owner)
{
  connection_t *io = find (connection_id);
  if (!io)
    return rmt_error_t (RMT_ERROR_NOT_CONNECTED);
  if (!io->broken.ok ())
    return io->broken;
  // A frame larger than max_held_bytes during a hold, with nothing queued, still takes the direct
  // path.
  if (io->outgoing.pending () == 0 && !(holding_output && size <= max_held_bytes))
    {
      // Nothing waits: the peer takes what it can straight from the frame,
      // and only the rest is queued.
      uint64_t sent = 0;
      rmt_error_t result = send_taken (connection_id, *io, frame, size, sent);
      if (!result.ok ())
        return result;
      // Called even when everything went, so a given owner buffer still reaches the spare.
      queue_frames (*io, frame, size, sent, owner);
      if (sent < size)
        {
          // The wait starts as the leftover is queued, and the stream's level is noted for
          // peer_took_from_stream.
          restart_wait (*io);
          note_queued (connection_id, *io);
        }
      return result;
    }
  // Behind bytes already waiting the frames queue whole, keeping their order.
  queue_frames (*io, frame, size, 0, owner);
  return after_queued (connection_id, *io, size);
}

void rmt_server_byte_io_t::queue_frames (connection_t &io, const unsigned char *frame, uint64_t size, uint64_t sent,
                                         packed_buffer *owner)
{
  if (sent < size)
    {
      // Only a buffer larger than kept_capacity is adopted, with its first `sent` bytes counted as
      // gone; smaller ones are copied.
      if (owner && size > rmt_outgoing_bytes_t::kept_capacity)
        io.outgoing.adopt (std::move (*owner), sent);
      else
        io.outgoing.append_bytes (frame + sent, size - sent);
    }
  // A buffer that was not adopted is done with.
  if (owner)
    spare.offer (std::move (*owner), monotonic_microseconds ());
}

rmt_error_t rmt_server_byte_io_t::after_queued (int32_t connection_id, connection_t &io, uint64_t added)
{
  // Example: pending 300 after adding 100 means 200 waited before.
  const uint64_t waiting_before = io.outgoing.pending () - added;
  if (waiting_before == 0)
    restart_wait (io);
  // The id enters holding once, with its first held bytes; holding goes on only while the
  // connection's total stays within max_held_bytes.
  if (holding_output && io.held + added <= max_held_bytes)
    {
      if (io.held == 0)
        holding.push_back (connection_id);
      io.held += added;
      return rmt_error_t ();
    }
  // Held bytes were never offered to the peer: only the others wait for
  // room, and then the loop flushes.
  const bool refused_before = waiting_before > io.held;
  // Example: 200 waiting, 150 held: 50 were refused, so the loop's later flush sends everything.
  // With all 200 held, nothing was refused and write_pending sends now.
  io.held = 0;
  if (refused_before)
    return rmt_error_t ();
  return write_pending (connection_id, io);
}

std::vector<int32_t> rmt_server_byte_io_t::end_hold ()
{
  // The ids are returned for the caller to flush; nothing is sent here.
  holding_output = false;
  std::vector<int32_t> held_by;
  held_by.swap (holding);
  std::vector<int32_t> to_flush;
  for (int32_t connection_id : held_by)
    {
      connection_t *io = find (connection_id);
      // Connections removed or broken meanwhile are skipped; break_output clears held.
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
  while (io.outgoing.pending () > 0)
    {
      const uint64_t contiguous = io.outgoing.front_size ();
      // A zero front with bytes pending ends the loop instead of spinning.
      if (contiguous == 0)
        break;
      uint64_t sent = 0;
      rmt_error_t result = send_taken (connection_id, io, io.outgoing.front (), contiguous, sent);
      if (!result.ok ())
        return result;
      if (sent > 0)
        {
          packed_buffer retired;
          // A fully sent buffer is handed back and goes to the spare, stamped with the new wait
          // start.
          io.outgoing.sent (sent, &retired);
          restart_wait (io);
          spare.offer (std::move (retired), io.waiting_since_us);
        }
      if (sent < contiguous)
        break;
    }
  if (io.outgoing.pending () > 0)
    note_queued (connection_id, io);
  return rmt_error_t ();
}

void rmt_server_byte_io_t::restart_wait (connection_t &io)
{
  io.waiting_since_us = monotonic_microseconds ();
  io.queued_noted = false;
}

void rmt_server_byte_io_t::note_queued (int32_t connection_id, connection_t &io)
{
  if (io.queued_noted)
    return;
  io.queued_at_since = streams->queued_for_peer (connection_id);
  io.queued_noted = true;
}

bool rmt_server_byte_io_t::peer_took_from_stream (int32_t connection_id)
{
  connection_t *io = find (connection_id);
  // A negative queued_at_since means no level was noted or the stream cannot tell.
  if (!io || io->outgoing.pending () == 0 || !io->broken.ok () || io->queued_at_since < 0)
    return false;
  // Only sends make the stream hold more, and each starts the time again.
  const int64_t queued = streams->queued_for_peer (connection_id);
  // Example: 50000 noted, 30000 now: the peer drained 20000, so its time restarts and 30000
  // becomes the mark; queued_noted stays set so no send re-notes it before the next restart.
  if (queued < 0 || queued >= io->queued_at_since)
    return false;
  restart_wait (*io);
  io->queued_at_since = queued;
  io->queued_noted = true;
  return true;
}

rmt_error_t rmt_server_byte_io_t::send_taken (int32_t connection_id, connection_t &io, const unsigned char *data,
                                              uint64_t size, uint64_t &sent)
{
  sent = 0;
  while (sent < size)
    {
      // Pieces of at most max_send_length keep each length within int32_t.
      int32_t length = static_cast<int32_t> (std::min<uint64_t> (size - sent, max_send_length));
      socket_transfer_t transfer = streams->send_ready (connection_id, data + sent, length);
      if (transfer.outcome == socket_outcome_t::nothing_moved)
        break;
      if (transfer.outcome == socket_outcome_t::peer_closed)
        return mark_broken (connection_id, io, rmt_error_t (RMT_ERROR_CONNECTION_LOST));
      if (transfer.outcome == socket_outcome_t::failed)
        return mark_broken (connection_id, io, rmt_error_t (RMT_ERROR_SEND_ERROR, socket_error_text (transfer.error_number)));
      // Negative counts are clamped so sent and sent_total never shrink.
      sent += static_cast<uint64_t> (std::max (transfer.count, 0));
      io.sent_total += static_cast<uint64_t> (std::max (transfer.count, 0));
      // A short send means the stream is full for now; not an error.
      if (transfer.count < length)
        break;
    }
  return rmt_error_t ();
}

rmt_error_t rmt_server_byte_io_t::mark_broken (int32_t connection_id, connection_t &io, rmt_error_t failure)
{
  // Only the first failure lists the id, so it is reported once.
  if (io.broken.ok ())
    newly_broken.push_back (connection_id);
  break_output (io, failure);
  return failure;
}

void rmt_server_byte_io_t::break_output (connection_t &io, const rmt_error_t &failure)
{
  // sent_total is kept, so queue_end after a break is what the peer took.
  io.outgoing.discard ();
  io.held = 0;
  io.broken = failure;
}

bool rmt_server_byte_io_t::is_broken (int32_t connection_id) const
{
  const connection_t *io = find (connection_id);
  return io && !io->broken.ok ();
}

rmt_error_t rmt_server_byte_io_t::output_failure (int32_t connection_id) const
{
  const connection_t *io = find (connection_id);
  return io ? io->broken : rmt_error_t ();
}

void rmt_server_byte_io_t::end_output (int32_t connection_id)
{
  connection_t *io = find (connection_id);
  // An earlier failure keeps its error, and unlike mark_broken the id is not listed in
  // newly_broken.
  if (io && io->broken.ok ())
    break_output (*io, rmt_error_t (RMT_ERROR_CONNECTION_LOST));
}

std::vector<int32_t> rmt_server_byte_io_t::take_newly_broken ()
{
  std::vector<int32_t> broken;
  // swap empties the list, so each id is returned by one call only.
  broken.swap (newly_broken);
  return broken;
}
