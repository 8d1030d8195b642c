#pragma once

// A test client's TCP connection to a dispatcher that runs in the test's
// own process, seen from the dispatcher's end.
//
// What a client that reads nothing takes in its sockets does not stop when
// the window closes: the client's system acknowledges what it received
// only after its delayed-acknowledgement time (40 ms or more), and that
// acknowledgement frees room in the dispatcher's send buffer and may grow
// that buffer (to net.ipv4.tcp_wmem's largest size). The dispatcher's next
// write to the client then takes that room. Once all it sent is
// acknowledged and the window is closed, nothing more frees room until the
// client reads.

// The socket of this process that is the other end of `client_socket`,
// a connected TCP socket over loopback; -1 when there is none.
int dispatcher_end_of (int client_socket);

// All that `socket` sent has been acknowledged and its peer's window is
// closed: its send buffer takes no more than what is free in it now until
// the peer reads. False also when the system tells nothing of the socket.
bool sent_all_to_a_closed_window (int socket);
