/*
 * Checks the local-socket loop: each start makes a distinct pipe name under a per-user prefix, the
 * socket sits in a folder only its owner can reach and is removed when the loop stops, a peer
 * running as another user is refused, and a name that would step out of the folder fails creation.
 * Tests that need a live dispatcher use running_dispatcher from the shared support. The refusal
 * test needs root, forks, and drops the user only in the child, so the parent keeps its rights to
 * restore the folder and connect as itself.
 */
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dispatcher_test_support.h"
#include "foundation/system_info.h"
#include "protocol/transport/local_socket.h"

using namespace dispatcher_test;

namespace
{

TEST (rmt_server_pipe_loop, names_differ_for_each_start)
{
  std::string first = make_local_pipe_name ();
  std::string second = make_local_pipe_name ();
  EXPECT_NE (first, second);
  // The name must be this prefix, the user name and a dot, followed by exactly 36 more characters;
  // rfind from position 0 only matches at the start, so a result of 0 means the prefix leads.
  std::string prefix = std::string ("Orvane_local.") + get_user_name () + ".";
  EXPECT_EQ (first.rfind (prefix, 0), 0u);
  EXPECT_EQ (first.size (), prefix.size () + 36);
  EXPECT_TRUE (is_valid_pipe_name (first));
}

TEST (rmt_server_pipe_loop, socket_lives_in_a_private_folder_until_the_loop_ends)
{
  running_dispatcher dispatcher (loop_kind_t::local_socket);
  std::string path = dispatcher.pipe_loop->socket_path ();
  ASSERT_FALSE (path.empty ());
  struct stat folder_info;
  // lstat does not follow a symbolic link, so a link standing in for the folder would fail S_ISDIR
  // instead of being looked through.
  ASSERT_EQ (lstat (std::filesystem::path (path).parent_path ().c_str (), &folder_info), 0);
  EXPECT_TRUE (S_ISDIR (folder_info.st_mode));
  // The mask 077 covers every group and other permission bit, so zero means only the owner may
  // enter; the owner must also be the effective user running the test.
  EXPECT_EQ (folder_info.st_mode & 077, 0u);
  EXPECT_EQ (folder_info.st_uid, geteuid ());
  struct stat socket_info;
  ASSERT_EQ (lstat (path.c_str (), &socket_info), 0);
  EXPECT_TRUE (S_ISSOCK (socket_info.st_mode));

  dispatcher.stop ();
  // Stopping must remove the socket file itself, and the log line shows the loop really reached
  // its end rather than being cut off.
  EXPECT_FALSE (std::filesystem::exists (path));
  EXPECT_TRUE (dispatcher.log_eventually_has ("Exiting main loop."));
}

TEST (rmt_server_pipe_loop, refuses_a_peer_of_another_user)
{
  // Changing to another user with setgid and setuid needs root, so without it the test is skipped.
  if (geteuid () != 0)
    GTEST_SKIP () << "needs to connect as another user";
  running_dispatcher dispatcher (loop_kind_t::local_socket);
  std::string path = dispatcher.pipe_loop->socket_path ();
  // Let the other user reach the socket, so that only the loop's own check
  // is left to refuse it.
  std::string folder = std::filesystem::path (path).parent_path ().string ();
  // Mode 0711 lets other users pass through the root and socket folders without listing them, and
  // 0777 lets them open the socket.
  ASSERT_EQ (chmod (dispatcher.folder.root.c_str (), 0711), 0);
  ASSERT_EQ (chmod (folder.c_str (), 0711), 0);
  ASSERT_EQ (chmod (path.c_str (), 0777), 0);

  pid_t child = fork ();
  ASSERT_GE (child, 0);
  if (child == 0)
    {
      socket_handle_t socket = invalid_socket_handle;
      // setgid comes before setuid because once the user is dropped the process can no longer
      // change its group; exit code 2 marks a setup failure, kept apart from a wrong answer.
      if (setgid (65534) != 0 || setuid (65534) != 0 || !local_socket_connect (path, socket).ok ())
        _exit (2);
      // Refused: the dispatcher closes the connection at once.
      set_socket_timeouts (socket);
      unsigned char byte;
      // recv returns 0 only on an orderly close by the dispatcher, giving exit code 0; data, an
      // error or a timeout give 1. _exit keeps the child from running the test framework's exit
      // handlers.
      _exit (::recv (socket, &byte, 1, 0) == 0 ? 0 : 1);
    }
  int status = 0;
  // The parent requires the child to have exited normally with code 0, so a crash or signal also
  // fails the test.
  ASSERT_EQ (waitpid (child, &status, 0), child);
  ASSERT_TRUE (WIFEXITED (status));
  EXPECT_EQ (WEXITSTATUS (status), 0);
  EXPECT_TRUE (dispatcher.log_eventually_has ("refused a local connection of another user"));

  // Private again, the folder is where this user's actors look.
  ASSERT_EQ (chmod (folder.c_str (), 0700), 0);
  // After the folder is private again, a connection by the test's own user is accepted and
  // registers as the first client, id -4.
  auto actor = dispatcher.connect ();
  EXPECT_EQ (actor->join (rmt_actor_type_t::CLIENT), -4);
}

TEST (rmt_server_pipe_loop, unusable_pipe_name_fails_creation)
{
  register_event_groups ();
  // A name with a parent-folder step: creation must fail with the listen message as its start and
  // leave no socket path recorded.
  rmt_server_pipe_loop loop (std::make_unique<test_engine> (), "../escape");
  orvn_error_t created = loop.create_pipes ();
  EXPECT_FALSE (created.ok ());
  EXPECT_EQ (created.message.rfind ("Cannot listen on the local socket: ", 0), 0u);
  EXPECT_TRUE (loop.socket_path ().empty ());
}

}
