#include "dispatcher/outgoing_bytes.h"

#include <algorithm>
#include <cstring>

#include "protocol/wire/wire_frame.h"

rmt_outgoing_bytes_t::rmt_outgoing_bytes_t ()
{
  buffer.growth_mode = 1;
}

rmt_error_t rmt_outgoing_bytes_t::append_frame (const xml_message_t &message, int32_t peer_actor_id, uint64_t &added)
{
  uint64_t before = buffer.size;
  rmt_error_t result = ::append_frame (buffer, message, peer_actor_id);
  added = buffer.size - before;
  return result;
}

void rmt_outgoing_bytes_t::append_bytes (const unsigned char *data, uint64_t count)
{
  buffer.position = buffer.size;
  buffer.append_bytes (data, count);
}

void rmt_outgoing_bytes_t::drop_back (uint64_t count)
{
  buffer.size -= std::min (count, pending ());
  buffer.position = buffer.size;
}

void rmt_outgoing_bytes_t::sent (uint64_t count)
{
  head += std::min (count, pending ());
  if (pending () == 0)
    {
      head = 0;
      if (buffer.capacity > kept_capacity)
        buffer.release ();
      else
        buffer.clear ();
      return;
    }
  // Keep the unsent tail at the front once the sent part is most of it.
  if (head >= kept_capacity && head > pending ())
    {
      uint64_t left = pending ();
      std::memmove (buffer.storage, buffer.storage + head, left);
      buffer.size = left;
      buffer.position = buffer.size;
      head = 0;
    }
}

void rmt_outgoing_bytes_t::discard ()
{
  buffer.release ();
  head = 0;
}
