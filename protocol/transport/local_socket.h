#pragma once

#include <cstdint>
#include <string>

#include "foundation/error_record.h"
#include "protocol/transport/socket_calls.h"

// Local stream sockets (AF_UNIX) stand for the local dispatcher's named
// pipe. A pipe name (one path component, such as "Orvane_local.<user>.<id>")
// becomes a socket path inside a folder that only this user can enter:
//   $XDG_RUNTIME_DIR/<name> when that folder exists, is a real folder (not a
//     symbolic link), belongs to this user and admits nobody else;
//   otherwise /tmp/orvapi-<uid>/<name>, the folder created with mode 0700 if
//     missing, and refused when it is a symbolic link, belongs to another
//     user or admits anybody else.
// A path must fit a socket address (fewer than 108 bytes).
//
// The server listens on the path, accepts only peers of its own user and
// removes the path when it stops; a client connects to the same path. Every
// socket is close-on-exec. All functions are thread-safe.

// Whether the name is one harmless path component: not empty, not "." or
// "..", without "/" or NUL.
bool is_valid_pipe_name (const std::string &pipe_name);

// The socket path of a pipe name, preparing the fallback folder if needed.
// Errors: a name that is not valid, RMT_ERROR_WRONG_PARAM (46); an unsafe or
// unusable folder, or a path too long, RMT_ERROR_CUSTOM (118) with a text
// (for a path too long: the path, its length and the limit). When
// XDG_RUNTIME_DIR is set and cannot be used, *passed_over (when given) gets
// one line for a log: the value, why it is not used and the folder used
// instead ("XDG_RUNTIME_DIR='/run/x' is not used for the local socket: it
// does not exist; /tmp/orvapi-1000 is used instead"); it is left alone
// otherwise.
rmt_error_t local_socket_path (const std::string &pipe_name, std::string &path,
                               std::string *passed_over = nullptr);
// The same with the folders given: runtime_folder (null or empty: none) and
// the parent of the fallback folder.
rmt_error_t local_socket_path_in (const char *runtime_folder, const std::string &fallback_parent,
                                  const std::string &pipe_name, std::string &path,
                                  std::string *passed_over = nullptr);

// A listening socket bound to path. Failure: RMT_ERROR_BIND (57) with the
// system's text (a path already in use gives it too).
rmt_error_t local_socket_listen (const std::string &path, socket_handle_t &listener);
// Accepts one connection (blocking as the listener does). A peer of
// another user is closed and refused. Failures: RMT_ERROR_CUSTOM (118) with
// a text.
rmt_error_t local_socket_accept (socket_handle_t listener, socket_handle_t &socket);
// The process id of the peer of an accepted connection; -1 when the
// system does not tell.
int32_t local_socket_peer_process (socket_handle_t socket);
// Connects to the socket at path. Failure: RMT_ERROR_COULD_NOT_CONNECT (10)
// with the path and the reason.
rmt_error_t local_socket_connect (const std::string &path, socket_handle_t &socket);
// Removes the socket file of a server that stops.
void local_socket_remove (const std::string &path);
