/*
 * Each call finds the connection's socket through the loop's lookup and passes a wait of 0 to the
 * socket call, which then moves only what can move at once.
 */
#include "dispatcher/rmt_server_streams.h"

socket_transfer_t rmt_socket_streams_t::receive_ready (int32_t connection_id, unsigned char *buffer, int32_t length)
{
  return socket_receive_within (lookup (connection_id), buffer, length, 0);
}

socket_transfer_t rmt_socket_streams_t::send_ready (int32_t connection_id, const unsigned char *data, int32_t length)
{
  return socket_send_within (lookup (connection_id), data, length, 0);
}

int64_t rmt_socket_streams_t::queued_for_peer (int32_t connection_id)
{
  return socket_queued_for_peer (lookup (connection_id));
}
