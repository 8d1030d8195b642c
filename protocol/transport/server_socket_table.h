#pragma once

#include <cstdint>
#include <map>

#include "protocol/transport/socket_calls.h"

// The local dispatcher's table of accepted TCP connections: connection id to
// socket handle. The dispatcher's socket loop owns the table and the sockets
// in it: it adds an entry when it accepts a connection, and erases the entry
// and closes the socket when the connection is dropped. Transports attached
// through rmt_tcp_transport_factory_t only borrow these sockets.
//
// Used on the loop's thread only (the factory's attach runs there too); no
// lock of its own.
using rmt_server_socket_table_t = std::map<int32_t, socket_handle_t>;
