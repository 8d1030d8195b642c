#pragma once

#include <sys/types.h>

#include "protocol/transport/socket_calls.h"

// The user of the process at the other end of a TCP connection on this
// machine, looked up by the connection's address pair in the kernel's socket
// diagnostics (netlink NETLINK_SOCK_DIAG, inet_diag). True with the uid when
// the kernel knows the peer's socket; false when it does not (a peer on
// another machine or in another network namespace, a peer that has already
// closed) or the lookup itself fails. Thread-safe: each thread keeps one
// netlink socket for its lookups.
bool tcp_peer_uid (socket_handle_t socket, uid_t &uid);

// Whether the peer of an accepted loopback connection runs as this process's
// effective user. Unknown counts as another user.
bool tcp_peer_is_same_user (socket_handle_t socket);
