/*
 * Tests the pipe transport, which reads and writes through a local socket held in a server's
 * instance table, and the local-socket helpers it is built on. A fixture joins a socketpair, puts
 * one end in slot 3 of an instance table whose connection 42 points to that slot, and attaches a
 * transport to it through the factory; each test then drives the transport's receive and send
 * against the other end. Bytes the server loop already read into the instance (header_bytes,
 * unread, unread_count) must come out before any socket bytes. A borrowed socket stays open after
 * close. A lost peer gives a code, not a signal. A send to a stalled peer is bounded. A second
 * group, using a private runtime folder, covers resolving a pipe name to a socket path, connecting
 * by name, and refusing a peer of another user.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "protocol/transport/local_socket.h"
#include "protocol/transport/message_channel.h"
#include "protocol/transport/pipe_transport.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/socket_test_support.h"
#include "protocol/transport/tcp_transport.h"
#include "protocol/transport_test_support.h"
#include "support/temp_folder.h"

using socket_test::scoped_socket;

namespace
{

// A connected pair of local sockets: `server` plays the pipe instance's
// socket, `client` the peer.
struct local_pair
{
  // Both ends start invalid, so a failed socketpair leaves handles that hold no stray value.
  scoped_socket server {invalid_socket_handle};
  scoped_socket client {invalid_socket_handle};

  local_pair ()
  {
    int ends[2];
    // SOCK_STREAM gives an ordered byte stream like the real pipe socket, and SOCK_CLOEXEC keeps
    // both ends from passing into an exec'd program.
    EXPECT_EQ (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    server.socket = ends[0];
    client.socket = ends[1];
  }
};

// An instance of a server's table with its socket, and a transport attached
// through the factory.
struct attached_instance
{
  local_pair sockets;
  rmt_pipe_instance_table_t table;
  rmt_pipe_transport_factory_t factory {table};
  pipe_transport_t transport;

  attached_instance ()
  {
    // The transport finds its socket only through this slot, so slot 3, connection 42 and the
    // attach below must agree.
    table.instances[3].pipe = sockets.server.socket;
    table.instances[3].connection_id = 42;
    // Connection id to slot: 42 reaches slot 3. The entries for 10 (slot 1) and 50 (slot -1) are
    // there for attaches_only_known_connections.
    table.connections = {{10, 1}, {42, 3}, {50, -1}};
    factory.attach_transport (transport, 42);
  }

  // Gives tests the same slot the transport reads through, so they can plant read-ahead state in
  // it.
  pipe_instance_t &instance () { return table.instances[3]; }
};

// Sizes the buffer to the requested length, receives into it, then shrinks it to the byte count on
// success or to empty on failure. For example, asking for 8 when 3 bytes arrive leaves a buffer of
// 3, and tests can compare it whole.
int32_t receive_into (abstract_transport &transport, std::vector<unsigned char> &buffer, int32_t length)
{
  buffer.assign (static_cast<size_t> (length), 0);
  int32_t count = 0;
  rmt_error_t result = transport.receive (buffer.data (), length, count);
  buffer.resize (result.ok () ? static_cast<size_t> (count) : 0);
  return result.code;
}

}

TEST (pipe_transport, read_ahead_bytes_come_first)
{
  attached_instance fixture;
  pipe_instance_t &instance = fixture.instance ();
  // Planted read-ahead bytes are 0, 1, 2, ..., so the position of each byte shows how far the
  // transport has consumed them.
  for (int i = 0; i < pipe_instance_t::header_size; ++i)
    instance.header_bytes[static_cast<size_t> (i)] = static_cast<unsigned char> (i);
  instance.unread = 0;
  // unread is the offset of the next planted byte and unread_count how many remain: 20 bytes wait
  // in the instance, and "XYZ" waits in the socket behind them.
  instance.unread_count = 20;
  ASSERT_EQ (::send (fixture.sockets.client.socket, "XYZ", 3, MSG_NOSIGNAL), 3);

  std::vector<unsigned char> got;
  // Asking for 8 takes 0..7 from the instance and leaves 20 - 8 = 12.
  ASSERT_EQ (receive_into (fixture.transport, got, 8), RMT_ERROR_OK);
  EXPECT_EQ (got, (std::vector<unsigned char> {0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ (instance.unread_count, 12);

  // Asking for 20 gives only the 12 planted bytes left (8..19), not 12 plus "XYZ": a receive
  // serves read-ahead alone and does not mix in socket bytes.
  ASSERT_EQ (receive_into (fixture.transport, got, 20), RMT_ERROR_OK);
  EXPECT_EQ (got.size (), 12u);
  EXPECT_EQ (got.front (), 8);
  EXPECT_EQ (instance.unread_count, 0);

  // With read-ahead used up, the socket bytes come through.
  ASSERT_EQ (receive_into (fixture.transport, got, 20), RMT_ERROR_OK);
  EXPECT_EQ (got, (std::vector<unsigned char> {'X', 'Y', 'Z'}));
}

TEST (pipe_transport, server_reads_ahead_in_pieces_then_channel_reads_the_frame)
{
  attached_instance fixture;
  // The peer end gets its own transport over a local pipe_instance_t, so a real channel can write
  // a complete frame.
  pipe_transport_t client;
  pipe_instance_t peer_instance;
  peer_instance.pipe = fixture.sockets.client.socket;
  client.attach_instance (peer_instance);
  {
    // The inner scope ends this channel before the server side reads, so only the frame's bytes
    // sit in the socket.
    rmt_message_channel_t channel (&client, nullptr, true);
    ASSERT_TRUE (channel.send (transport_test::message_with_block (6, 100), -2).ok ());
  }

  // The loop got only 7 of the header bytes before handing over.
  pipe_instance_t &instance = fixture.instance ();
  // Takes 7 bytes of the frame's header off the socket by hand, as a server loop would, and leaves
  // the rest of the frame in the socket.
  ASSERT_EQ (::recv (fixture.sockets.server.socket, instance.header_bytes.data (), 7, 0), 7);
  instance.unread = 0;
  instance.unread_count = 7;

  // The receiving channel must join the 7 planted header bytes with the rest from the socket to
  // decode the frame: peer -2 and request number 6 show it read the header correctly.
  rmt_message_channel_t channel (&fixture.transport, nullptr, true);
  xml_message_t message;
  int32_t peer = 0;
  ASSERT_TRUE (channel.receive (message, peer).ok ());
  EXPECT_EQ (peer, -2);
  EXPECT_EQ (message.request_number, 6);
  EXPECT_EQ (instance.unread_count, 0);

  // After the read-ahead is used up, the same pair still passes a round trip.
  transport_test::expect_round_trip (fixture.transport, client, 9, 1 << 20);
}

TEST (pipe_transport_factory, attaches_only_known_connections)
{
  attached_instance fixture;
  EXPECT_TRUE (fixture.transport.is_connected ());
  // 99 is in no entry, 50 maps to slot -1, and 9 (written 10 - 1) sits next to a known id; none of
  // the three may attach.
  for (int32_t connection_id : {99, 50, 10 - 1})
    {
      SCOPED_TRACE (connection_id);
      pipe_transport_t transport;
      fixture.factory.attach_transport (transport, connection_id);
      EXPECT_FALSE (transport.is_connected ());
      std::vector<unsigned char> got;
      EXPECT_EQ (receive_into (transport, got, 4), RMT_ERROR_NOT_CONNECTED);
    }
  // create () gives an unattached transport, which attaches like any other once given a known id
  // (10).
  std::unique_ptr<abstract_transport> made = fixture.factory.create ();
  EXPECT_FALSE (made->is_connected ());
  fixture.factory.attach_transport (*made, 10);
  EXPECT_TRUE (made->is_connected ());

  tcp_transport_t tcp;
  // A TCP transport is not a pipe transport, so the factory leaves it unattached even for a known
  // id.
  fixture.factory.attach_transport (tcp, 42);
  EXPECT_FALSE (tcp.is_connected ());
}

TEST (pipe_transport, close_leaves_a_borrowed_instance_open)
{
  attached_instance fixture;
  // Two closes in a row: the second must do no harm.
  fixture.transport.close ();
  fixture.transport.close ();
  EXPECT_FALSE (fixture.transport.is_connected ());
  // The transport only borrowed the table's socket, so close leaves it open; the raw send below
  // shows it still works.
  EXPECT_TRUE (socket_handle_is_open (fixture.sockets.server.socket));
  std::vector<unsigned char> got;
  EXPECT_EQ (receive_into (fixture.transport, got, 4), RMT_ERROR_NOT_CONNECTED);
  unsigned char byte = 1;
  int32_t sent = 0;
  EXPECT_EQ (fixture.transport.send (&byte, 1, sent).code, RMT_ERROR_NOT_CONNECTED);
  EXPECT_EQ (::send (fixture.sockets.server.socket, &byte, 1, MSG_NOSIGNAL), 1);
}

TEST (pipe_transport, peer_gone_gives_connection_lost_without_a_signal)
{
  // The same check runs for both directions with a fresh fixture each time.
  for (bool sending : {false, true})
    {
      SCOPED_TRACE (sending);
      attached_instance fixture;
      // Closing the peer end makes the server end see the end of the stream on receive and a
      // broken pipe on send; a SIGPIPE from that send would end the test process.
      fixture.sockets.client.close ();
      std::vector<unsigned char> block (1024, 1);
      int32_t count = 0;
      rmt_error_t result = sending ? fixture.transport.send (block.data (), 1024, count)
                                   : fixture.transport.receive (block.data (), 1024, count);
      EXPECT_EQ (result.code, RMT_ERROR_CONNECTION_LOST);
      // The channel closes it; the transport itself does not.
      EXPECT_TRUE (fixture.transport.is_connected ());
    }
}

TEST (pipe_transport, idle_receive_waits_and_stays_connected)
{
  attached_instance fixture;
  std::vector<unsigned char> got;
  // With nothing on the socket, receive returns transport_nothing_moved after its wait and does
  // not treat the silence as a lost connection.
  EXPECT_EQ (receive_into (fixture.transport, got, 4), transport_nothing_moved);
  EXPECT_TRUE (fixture.transport.is_connected ());
  ASSERT_EQ (::send (fixture.sockets.client.socket, "ab", 2, MSG_NOSIGNAL), 2);
  // Only the 2 bytes that arrived come back from a request for 4.
  EXPECT_EQ (receive_into (fixture.transport, got, 4), RMT_ERROR_OK);
  EXPECT_EQ (got.size (), 2u);
}

TEST (pipe_transport, send_to_a_peer_that_stops_reading_is_bounded)
{
  attached_instance fixture;
  // 64 KiB blocks fill the socket buffers quickly; the peer never reads.
  std::vector<unsigned char> block (64 * 1024, 7);
  rmt_error_t result;
  // A default rmt_error_t is ok, so the loop starts, and it stops at the first failing send. The
  // 10000 cap keeps the test from running forever if sends never fail.
  for (int attempt = 0; attempt < 10000 && result.ok (); ++attempt)
    {
      int32_t sent = 0;
      result = fixture.transport.send (block.data (), static_cast<int32_t> (block.size ()), sent);
    }
  // A stalled peer ends the sending as transport_nothing_moved, not as a lost connection.
  EXPECT_EQ (result.code, transport_nothing_moved);
  EXPECT_TRUE (fixture.transport.is_connected ());
}

// A send that waits takes the room its peer made during the wait, though
// the socket does not tell it is ready yet (a local socket tells so only
// once three quarters of its buffer are free): a peer that reads a piece at
// a time shows as progress at the end of each wait, not as a wait in which
// nothing moved (five of which in a row cut it). The test fills the
// socket; while the next send waits, the peer reads until the socket holds
// less for it than it did, and looks that the socket still does not tell
// it is ready.
TEST (pipe_transport, a_send_that_waits_takes_room_its_peer_made_before_the_socket_tells_it_is_ready)
{
  attached_instance fixture;
  std::vector<unsigned char> block (64 * 1024, 7);
  rmt_error_t result;
  int32_t sent = 1;
  // sent starts at 1 so the loop runs; it stops once a send fails or moves nothing, which leaves
  // the socket full.
  while (result.ok () && sent > 0)
    result = fixture.transport.send (block.data (), static_cast<int32_t> (block.size ()), sent);
  ASSERT_EQ (result.code, transport_nothing_moved);
  const socket_handle_t server = fixture.sockets.server.socket;
  // full is what the socket holds for the peer once filled; the peer thread reads only until it
  // holds less than that.
  const int64_t full = socket_queued_for_peer (server);
  ASSERT_GT (full, 0);
  // Starts true so that the ASSERT below passes only if the peer really polled and found the
  // socket not ready.
  bool told_ready = true;
  std::thread peer ([&] {
    // The sleep lets the send below start waiting before any room appears.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    std::vector<unsigned char> piece (4096);
    while (socket_queued_for_peer (server) >= full
           && ::recv (fixture.sockets.client.socket, piece.data (), piece.size (), 0) > 0)
      {
      }
    pollfd ready {server, POLLOUT, 0};
    // A zero time-out poll only samples the readiness the socket reports right after the peer made
    // room.
    told_ready = poll (&ready, 1, 0) != 0;
  });
  sent = 0;
  // This send must return ok with bytes sent, taking room the socket does not yet report.
  result = fixture.transport.send (block.data (), static_cast<int32_t> (block.size ()), sent);
  peer.join ();
  ASSERT_FALSE (told_ready) << "the socket told it was ready: the test shows nothing";
  EXPECT_TRUE (result.ok ()) << result.description ();
  EXPECT_GT (sent, 0);
}

namespace
{

// Points the runtime folder at a private temporary folder for the test.
class pipe_client : public testing::Test
{
protected:
  temp_folder folder;
  std::string saved_runtime_folder;
  bool had_runtime_folder = false;

  void SetUp () override
  {
    // The original value is saved, and whether it was set at all, so TearDown can restore it or
    // unset it.
    const char *saved = std::getenv ("XDG_RUNTIME_DIR");
    had_runtime_folder = saved != nullptr;
    if (saved)
      saved_runtime_folder = saved;
    // Overwrites any existing value, so every socket path in these tests lands in the private
    // temporary folder.
    setenv ("XDG_RUNTIME_DIR", folder.root.c_str (), 1);
  }
  // Restores the environment so later tests in the process see the original value.
  void TearDown () override
  {
    if (had_runtime_folder)
      setenv ("XDG_RUNTIME_DIR", saved_runtime_folder.c_str (), 1);
    else
      unsetenv ("XDG_RUNTIME_DIR");
  }
};

}

TEST_F (pipe_client, connects_by_pipe_name_and_exchanges_frames)
{
  const std::string name = "Orvane_local.user.0F1E2D3C";
  std::string path;
  // The pipe name is used as one path element directly under the runtime folder.
  ASSERT_TRUE (local_socket_path (name, path).ok ());
  EXPECT_EQ (path, folder.root + "/" + name);
  socket_handle_t listener = invalid_socket_handle;
  ASSERT_TRUE (local_socket_listen (path, listener).ok ());
  scoped_socket listening (listener);

  // The client is told only the name in second_address; create_pipe_transport resolves and
  // connects it itself.
  rmt_manager_config_t config;
  config.second_address = name;
  std::unique_ptr<abstract_transport> client;
  ASSERT_TRUE (create_pipe_transport (config, client).ok ());
  socket_handle_t accepted = invalid_socket_handle;
  // Accepting after the connect works because the connection waits in the listener's backlog.
  ASSERT_TRUE (local_socket_accept (listener, accepted).ok ());

  rmt_pipe_instance_table_t table;
  // The server side is wired as in the fixture above: connection 1 to slot 0 holding the accepted
  // socket.
  table.instances[0].pipe = accepted;
  table.connections = {{1, 0}};
  rmt_pipe_transport_factory_t factory (table);
  pipe_transport_t server;
  factory.attach_transport (server, 1);
  // Frames run both ways, the first with a larger size argument than the second.
  transport_test::expect_round_trip (*client, server, 0, 2 << 20);
  transport_test::expect_round_trip (server, *client, 5, 10);

  // The client owns its socket: closing it wakes its receive at once and
  // the server sees the end of the stream.
  rmt_error_t result;
  // This receive blocks with nothing sent; the close below must wake it.
  std::thread receiver ([&] {
    std::vector<unsigned char> got;
    result = rmt_error_t (receive_into (*client, got, 8));
  });
  // The pause gives the receiver time to be inside receive before the close.
  std::this_thread::sleep_for (std::chrono::milliseconds (50));
  client->close ();
  receiver.join ();
  EXPECT_EQ (result.code, RMT_ERROR_NOT_CONNECTED);
  std::vector<unsigned char> got;
  // The client's close ended the stream, so the server side sees a lost connection.
  EXPECT_EQ (receive_into (server, got, 8), RMT_ERROR_CONNECTION_LOST);
  // The accepted socket and the socket file are cleaned up by hand because the server transport
  // only borrowed the socket.
  close_socket (accepted);
  local_socket_remove (path);
  EXPECT_FALSE (std::filesystem::exists (path));
}

TEST_F (pipe_client, failed_connect_leaves_the_transport_as_it_was)
{
  rmt_manager_config_t config;
  // out holds an existing transport; a failed create must leave this same object in place.
  std::unique_ptr<abstract_transport> out = std::make_unique<tcp_transport_t> ();
  abstract_transport *before = out.get ();
  // An absent socket fails the connect, while an empty name, "..", a name with "../" and one with
  // an embedded NUL are refused as parameters; each one is an unsafe path element.
  for (auto [name, code] : std::vector<std::pair<std::string, int>> {
         {"nobody_listens", RMT_ERROR_COULD_NOT_CONNECT},
         {"", RMT_ERROR_WRONG_PARAM},
         {"..", RMT_ERROR_WRONG_PARAM},
         {"../escape", RMT_ERROR_WRONG_PARAM},
         {std::string ("a\0b", 3), RMT_ERROR_WRONG_PARAM},
       })
    {
      SCOPED_TRACE (name);
      // The same config is reused with only the name changed for each case.
      config.second_address = name;
      rmt_error_t failed = create_pipe_transport (config, out);
      EXPECT_EQ (failed.code, code);
      EXPECT_EQ (out.get (), before);
      // A refused connect names the socket and the reason.
      if (code == RMT_ERROR_COULD_NOT_CONNECT)
        {
          EXPECT_NE (std::string (failed.description ()).find ("nobody_listens: No such file or directory"),
                     std::string::npos)
            << failed.description ();
        }
    }
}

namespace
{

// How make_folder prepares a candidate folder path.
enum class folder_state_t
{
  missing,
  private_folder,
  open_to_others,
  symbolic_link,
  foreign_owner,
  plain_file,
};

struct path_case_t
{
  // Test name suffix, used by the instantiation's name generator.
  const char *name;
  folder_state_t runtime;
  folder_state_t fallback;
  // Length of the pipe name; the test builds it from 'n' characters.
  size_t name_length;
  // 0: in the runtime folder; 1: in the fallback folder; else the error code.
  int expected;
  // Why the runtime folder was passed over, as the note says it; null: no
  // note.
  const char *told = nullptr;
};

class local_socket_path_rules : public testing::TestWithParam<path_case_t>
{
};

// Builds path in the given state. Folder modes are set with chmod after creation because
// create_directory is subject to the umask.
void make_folder (const std::string &path, folder_state_t state)
{
  switch (state)
    {
    case folder_state_t::missing:
      return;
    case folder_state_t::plain_file:
      // A regular file where a folder is looked for.
      std::ofstream (path) << "not a folder";
      return;
    case folder_state_t::symbolic_link:
      // The link target is itself a private folder, so only the link itself can be the reason for
      // passing it over.
      std::filesystem::create_directory (path + ".target");
      chmod ((path + ".target").c_str (), 0700);
      std::filesystem::create_directory_symlink (path + ".target", path);
      return;
    default:
      std::filesystem::create_directory (path);
      chmod (path.c_str (), state == folder_state_t::open_to_others ? 0755 : 0700);
      if (state == folder_state_t::foreign_owner)
        {
          // Handing a folder to another uid needs root; the test skips those cases otherwise.
          ASSERT_EQ (chown (path.c_str (), geteuid () + 1000, getegid ()), 0);
        }
    }
}

}

TEST_P (local_socket_path_rules, folder)
{
  const path_case_t &c = GetParam ();
  // Cases that need a foreign owner run only as root.
  if ((c.runtime == folder_state_t::foreign_owner || c.fallback == folder_state_t::foreign_owner) && geteuid () != 0)
    {
      GTEST_SKIP () << "needs to give a folder to another user";
    }
  temp_folder base;
  std::string runtime = base.root + "/run";
  // The fallback folder is named after the effective uid under base/tmp, which
  // local_socket_path_in is given as its temporary base.
  std::string fallback = base.root + "/tmp/orvapi-" + std::to_string (geteuid ());
  std::filesystem::create_directory (base.root + "/tmp");
  make_folder (runtime, c.runtime);
  make_folder (fallback, c.fallback);

  std::string pipe_name (c.name_length, 'n');
  // Sentinels: a refusal must leave path untouched, and a case with no note must leave note
  // untouched.
  std::string path = "unchanged";
  std::string note = "none";
  rmt_error_t result = local_socket_path_in (runtime.c_str (), base.root + "/tmp", pipe_name, path, &note);
  // A runtime folder passed over is named with why and what is used instead.
  if (c.told)
    EXPECT_EQ (note, "XDG_RUNTIME_DIR='" + runtime + "' is not used for the local socket: " + c.told + "; " + fallback
                       + " is used instead");
  else
    EXPECT_EQ (note, "none");
  // An expected value above 1 is an error code; 0 and 1 select the folder.
  if (c.expected > 1)
    {
      EXPECT_EQ (result.code, c.expected);
      EXPECT_EQ (path, "unchanged");
      return;
    }
  ASSERT_TRUE (result.ok ()) << result.description ();
  EXPECT_EQ (path, (c.expected == 0 ? runtime : fallback) + "/" + pipe_name);
  struct stat info;
  // lstat, so a symbolic link is not followed. The chosen folder must be a real directory with
  // mode 0700, and a fallback that was just created must have been made private.
  ASSERT_EQ (lstat ((c.expected == 0 ? runtime : fallback).c_str (), &info), 0);
  EXPECT_TRUE (S_ISDIR (info.st_mode));
  EXPECT_EQ (info.st_mode & 0777, 0700u);
}

// The fallback cases with a missing runtime folder still expect the note for the runtime folder.
// path_too_long uses a 107-character name in a private runtime folder, which with the folder and
// separator cannot fit the 108-byte sun_path of a Linux socket address.
INSTANTIATE_TEST_SUITE_P (
  cases, local_socket_path_rules,
  testing::Values (
    path_case_t {"private_runtime_folder", folder_state_t::private_folder, folder_state_t::missing, 30, 0},
    path_case_t {"no_runtime_folder_creates_fallback", folder_state_t::missing, folder_state_t::missing, 30, 1,
                 "it does not exist"},
    path_case_t {"open_runtime_folder_skipped", folder_state_t::open_to_others, folder_state_t::missing, 30, 1,
                 "others may enter it (mode 0755)"},
    path_case_t {"linked_runtime_folder_skipped", folder_state_t::symbolic_link, folder_state_t::missing, 30, 1,
                 "it is a symbolic link"},
    path_case_t {"foreign_runtime_folder_skipped", folder_state_t::foreign_owner, folder_state_t::missing, 30, 1,
                 "it belongs to another user"},
    path_case_t {"file_as_runtime_folder_skipped", folder_state_t::plain_file, folder_state_t::missing, 30, 1,
                 "it is no folder"},
    path_case_t {"existing_private_fallback", folder_state_t::missing, folder_state_t::private_folder, 30, 1,
                 "it does not exist"},
    path_case_t {"open_fallback_refused", folder_state_t::missing, folder_state_t::open_to_others, 30,
                 RMT_ERROR_CUSTOM, "it does not exist"},
    path_case_t {"linked_fallback_refused", folder_state_t::missing, folder_state_t::symbolic_link, 30,
                 RMT_ERROR_CUSTOM, "it does not exist"},
    path_case_t {"foreign_fallback_refused", folder_state_t::missing, folder_state_t::foreign_owner, 30,
                 RMT_ERROR_CUSTOM, "it does not exist"},
    path_case_t {"path_too_long", folder_state_t::private_folder, folder_state_t::missing, 107, RMT_ERROR_CUSTOM}),
  [] (const testing::TestParamInfo<path_case_t> &info) { return info.param.name; });

TEST (local_socket, server_refuses_a_peer_of_another_user)
{
  // Switching the child to another user needs root.
  if (geteuid () != 0)
    {
      GTEST_SKIP () << "needs to connect as another user";
    }
  temp_folder folder;
  // Folder and socket are opened to everyone so the other user can reach the socket and the check
  // falls to accept.
  chmod (folder.root.c_str (), 0777);
  std::string path = folder.root + "/open";
  socket_handle_t listener = invalid_socket_handle;
  ASSERT_TRUE (local_socket_listen (path, listener).ok ());
  scoped_socket listening (listener);
  chmod (path.c_str (), 0777);

  pid_t child = fork ();
  ASSERT_GE (child, 0);
  if (child == 0)
    {
      socket_handle_t socket = invalid_socket_handle;
      // The group is dropped before the user, because once the uid is no longer root setgid is
      // refused. The connect succeeds because the kernel queues it, before the server looks at who
      // it is.
      bool connected = setgid (65534) == 0 && setuid (65534) == 0 && local_socket_connect (path, socket).ok ();
      // _exit leaves the child without running the test framework's exit handlers, and its status
      // reports whether it connected.
      _exit (connected ? 0 : 1);
    }
  int status = 0;
  ASSERT_EQ (waitpid (child, &status, 0), child);
  ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

  socket_handle_t accepted = invalid_socket_handle;
  // The queued connection of the other user is refused at accept, with no handle handed out.
  rmt_error_t result = local_socket_accept (listener, accepted);
  EXPECT_EQ (result.code, RMT_ERROR_CUSTOM);
  EXPECT_STREQ (result.text, "refused a local connection of another user");
  EXPECT_EQ (accepted, invalid_socket_handle);
}
