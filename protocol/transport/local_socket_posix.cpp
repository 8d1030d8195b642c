/*
 * Turns a pipe name into an AF_UNIX socket path inside a folder private to the effective user, and
 * listens, accepts, connects and removes sockets at such paths. local_socket_path_in takes
 * XDG_RUNTIME_DIR when private_folder_problem finds nothing wrong with it. Otherwise it creates or
 * checks a fallback folder under the given parent. make_address then checks that the joined path
 * fits sun_path, and the same check guards listen and connect. Accepting checks the peer's
 * credentials against geteuid before a socket is handed out.
 */
#include "protocol/transport/local_socket.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include "foundation/environment_setting.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// Empty for a folder that is no symbolic link, belongs to this user and
// admits nobody else; else why it is not such a folder.
std::string private_folder_problem (const std::string &folder)
{
  // lstat rather than stat, so that a symbolic link is judged itself and not its target; only this
  // lets S_ISLNK below be true.
  struct stat info;
  if (lstat (folder.c_str (), &info) != 0)
    return errno == ENOENT ? "it does not exist" : "it cannot be looked at: " + socket_error_text (errno);
  if (S_ISLNK (info.st_mode))
    return "it is a symbolic link";
  if (!S_ISDIR (info.st_mode))
    return "it is no folder";
  if (info.st_uid != geteuid ())
    return "it belongs to another user";
  // 077 keeps the group and other bits: mode 0750 gives 050 and is refused with "(mode 0750)"; the
  // shown mode also keeps setuid, setgid and sticky bits.
  if ((info.st_mode & 077) != 0)
    return fmt::format ("others may enter it (mode {:04o})", static_cast<unsigned> (info.st_mode & 07777));
  return {};
}

bool is_private_folder (const std::string &folder)
{
  return private_folder_problem (folder).empty ();
}

rmt_error_t prepare_fallback_folder (const std::string &folder)
{
  // mkdir's mode is cut by the umask, so chmod sets 0700 on a folder just made; an existing entry
  // (EEXIST) is left as it is and judged below.
  if (mkdir (folder.c_str (), 0700) == 0)
    chmod (folder.c_str (), 0700);
  else if (errno != EEXIST)
    return make_error_with_text (RMT_ERROR_CUSTOM,
                                 fmt::format ("cannot create folder {}: {}", folder, socket_error_text (errno)));
  // Also runs after EEXIST, where the entry may be a file or a symbolic link; either is refused
  // here.
  if (!is_private_folder (folder))
    return make_error_with_text (RMT_ERROR_CUSTOM,
                                 fmt::format ("folder {} is not a private folder of this user", folder));
  return rmt_error_t ();
}

bool make_address (const std::string &path, sockaddr_un &address)
{
  address = {};
  address.sun_family = AF_UNIX;
  // The path and its terminating NUL must fit sun_path, so the longest accepted path is one byte
  // shorter than sun_path; an empty path is refused too.
  if (path.empty () || path.size () >= sizeof address.sun_path)
    return false;
  // size () + 1 copies the NUL of c_str as well.
  std::memcpy (address.sun_path, path.c_str (), path.size () + 1);
  return true;
}

socket_handle_t new_local_socket ()
{
  // SOCK_CLOEXEC keeps the socket from being inherited across exec.
  return ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}

bool is_valid_pipe_name (const std::string &pipe_name)
{
  // The set is built with an explicit length of 2: a plain "/\0" literal would end at the NUL and
  // search for "/" alone.
  return !pipe_name.empty () && pipe_name != "." && pipe_name != ".."
         && pipe_name.find_first_of (std::string ("/\0", 2)) == std::string::npos;
}

rmt_error_t local_socket_path_in (const char *runtime_folder, const std::string &fallback_parent,
                                  const std::string &pipe_name, std::string &path, std::string *passed_over)
{
  if (!is_valid_pipe_name (pipe_name))
    return make_error_with_text (RMT_ERROR_WRONG_PARAM, "invalid local socket name");
  // An unset and an empty variable both count as none, and then no passed_over line is written.
  const bool runtime_set = runtime_folder && *runtime_folder;
  // Computed once; it both decides the folder and explains a refusal in the log line.
  const std::string runtime_problem = runtime_set ? private_folder_problem (runtime_folder) : std::string ();
  std::string folder;
  if (runtime_set && runtime_problem.empty ())
    folder = runtime_folder;
  else
    {
      // Keyed by the effective uid, e.g. parent /tmp and uid 1000 give /tmp/orvapi-1000.
      folder = fmt::format ("{}/orvapi-{}", fallback_parent, static_cast<unsigned> (geteuid ()));
      // Written only when the variable was set but refused, and before the fallback folder is
      // prepared, so the line is there even if that preparation fails.
      if (runtime_set && passed_over)
        *passed_over = fmt::format ("XDG_RUNTIME_DIR={} is not used for the local socket: {}; {} is used instead",
                                    shown_setting_value (runtime_folder, PATH_MAX), runtime_problem, folder);
      rmt_error_t prepared = prepare_fallback_folder (folder);
      if (!prepared.ok ())
        return prepared;
    }
  std::string candidate = folder + "/" + pipe_name;
  sockaddr_un address;
  // make_address serves only as the length check here; the address itself is discarded.
  if (!make_address (candidate, address))
    return make_error_with_text (RMT_ERROR_CUSTOM,
                                 fmt::format ("the local socket path {} is too long: {} bytes, where a socket "
                                              "address holds at most {} (a shorter folder in XDG_RUNTIME_DIR "
                                              "helps)",
                                              candidate, candidate.size (), sizeof address.sun_path - 1));
  // path is assigned only on success and keeps its old value on every failure.
  path = std::move (candidate);
  return rmt_error_t ();
}

rmt_error_t local_socket_path (const std::string &pipe_name, std::string &path, std::string *passed_over)
{
  return local_socket_path_in (std::getenv ("XDG_RUNTIME_DIR"), "/tmp", pipe_name, path, passed_over);
}

rmt_error_t local_socket_listen (const std::string &path, socket_handle_t &listener)
{
  // Invalid first, so that the caller holds no handle after any failure.
  listener = invalid_socket_handle;
  sockaddr_un address;
  if (!make_address (path, address))
    return make_error_with_text (RMT_ERROR_BIND, "invalid local socket path");
  socket_handle_t socket = new_local_socket ();
  if (socket < 0)
    return make_error_with_text (RMT_ERROR_BIND, socket_error_text (errno));
  // bind refuses an existing file at the path, a leftover one included.
  if (bind (socket, reinterpret_cast<sockaddr *> (&address), sizeof address) != 0
      || listen (socket, SOMAXCONN) != 0)
    {
      // errno is saved before close_socket, which may change it.
      int error_number = errno;
      close_socket (socket);
      return make_error_with_text (RMT_ERROR_BIND, socket_error_text (error_number));
    }
  listener = socket;
  return rmt_error_t ();
}

rmt_error_t local_socket_accept (socket_handle_t listener, socket_handle_t &socket)
{
  socket = invalid_socket_handle;
  // No peer address is asked for: the peer is judged by its credentials below.
  socket_handle_t accepted = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted < 0)
    return make_error_with_text (RMT_ERROR_CUSTOM, socket_error_text (errno));
  ucred peer {};
  socklen_t size = sizeof peer;
  // Credentials that cannot be read are refused just like another user's.
  if (getsockopt (accepted, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid ())
    {
      close_socket (accepted);
      return make_error_with_text (RMT_ERROR_CUSTOM, "refused a local connection of another user");
    }
  socket = accepted;
  return rmt_error_t ();
}

int32_t local_socket_peer_process (socket_handle_t socket)
{
  ucred peer {};
  socklen_t size = sizeof peer;
  // A pid of zero or below counts as not told.
  if (getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
    return -1;
  return static_cast<int32_t> (peer.pid);
}

rmt_error_t local_socket_connect (const std::string &path, socket_handle_t &socket)
{
  socket = invalid_socket_handle;
  // Every failure reason gets the path in front of it.
  const auto failed = [&path] (const std::string &reason) {
    return make_error_with_text (RMT_ERROR_COULD_NOT_CONNECT,
                                 fmt::format ("Could not connect to local socket {}: {}", path, reason));
  };
  sockaddr_un address;
  if (!make_address (path, address))
    return failed ("the path is empty or too long");
  socket_handle_t candidate = new_local_socket ();
  if (candidate < 0)
    return failed (socket_error_text (errno));
  if (connect (candidate, reinterpret_cast<sockaddr *> (&address), sizeof address) != 0)
    {
      // Saved before close_socket, which may change errno.
      const int error_number = errno;
      close_socket (candidate);
      return failed (socket_error_text (error_number));
    }
  socket = candidate;
  return rmt_error_t ();
}

void local_socket_remove (const std::string &path)
{
  // The result of unlink is ignored, so a path that is already gone is not reported.
  unlink (path.c_str ());
}
