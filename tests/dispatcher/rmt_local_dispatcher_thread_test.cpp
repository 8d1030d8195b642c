#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher_test_support.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/socket_test_support.h"

using namespace dispatcher_test;

namespace
{

TEST (port_prefixed_log_path, puts_the_port_before_the_file_name)
{
  struct
  {
    const char *path;
    const char *expected;
  } const cases[] = {
    {"logs/d.txt", "logs/5556_d.txt"},
    {"d.txt", "./5556_d.txt"},
    {"", ""},
    {"C:\\logs\\d.txt", "C:\\logs\\5556_d.txt"},
    {"/var/log/", "/var/log/5556_"},
  };
  for (const auto &c : cases)
    EXPECT_EQ (port_prefixed_log_path (c.path, 5556), c.expected) << c.path;
}

// Whether a thread of this process has that name.
bool thread_named (const std::string &name)
{
  DIR *tasks = opendir ("/proc/self/task");
  if (!tasks)
    return false;
  bool found = false;
  while (dirent *entry = readdir (tasks))
    {
      std::string comm = file_text (std::string ("/proc/self/task/") + entry->d_name + "/comm");
      found = found || comm == name + "\n";
    }
  closedir (tasks);
  return found;
}

class dispatcher_thread : public testing::Test
{
protected:
  temp_folder folder;
  rmt_stop_flag_t stop {0};
  rmt_local_engine_settings_t seen;

  rmt_local_engine_maker_t maker ()
  {
    register_event_groups ();
    return [this] (const rmt_local_engine_settings_t &settings) {
      seen = settings;
      return std::make_unique<test_engine> ();
    };
  }

  // Runs the prepared thread, lets one actor register, stops and joins.
  void serve_one_actor (rmt_local_dispatcher_thread &thread, std::unique_ptr<abstract_transport> transport)
  {
    ASSERT_EQ (thread.start (), 0);
    test_actor actor (std::move (transport));
    EXPECT_EQ (actor.join (rmt_actor_type_t::CLIENT), -4);
    EXPECT_TRUE (thread_named ("Dispatcher"));
    stop = 1;
    int32_t exit_code = -1;
    EXPECT_EQ (thread.join (&exit_code), 0);
    EXPECT_EQ (exit_code, 0);
  }
};

TEST_F (dispatcher_thread, serves_tcp_on_the_configured_port)
{
  rmt_manager_config_t config;
  config.port = 0;
  std::string log = folder / "d.log";
  rmt_local_dispatcher_thread thread (&stop, "/opt/sim/bin/sim", log, config, 10, maker ());
  rmt_error_t prepared = thread.prepare ();
  ASSERT_TRUE (prepared.ok ()) << prepared.description ();
  EXPECT_EQ (seen.executable_path, "/opt/sim/bin/sim");
  EXPECT_EQ (seen.log_path, log);
  EXPECT_EQ (seen.port, 0);
  EXPECT_EQ (seen.gui_window_timeout, 10);

  auto transport = std::make_unique<tcp_transport_t> ();
  ASSERT_TRUE (transport->connect ("127.0.0.1", thread.listening_port ()).ok ());
  serve_one_actor (thread, std::move (transport));
  EXPECT_NE (file_text (log).find ("Actor registered: client on "), std::string::npos);
}

// What a process of another user meets when it connects to the dispatcher's
// TCP port: 0 when the dispatcher closed the connection without a word.
// Runs in a forked child that drops to that user; only system calls there.
int connect_as_user (uid_t uid, int32_t port)
{
  pid_t child = fork ();
  if (child == 0)
    {
      if (setgid (uid) != 0 || setuid (uid) != 0)
        _exit (2);
      int fd = socket (AF_INET, SOCK_STREAM, 0);
      sockaddr_in address {};
      address.sin_family = AF_INET;
      address.sin_port = htons (static_cast<uint16_t> (port));
      address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
      if (connect (fd, reinterpret_cast<sockaddr *> (&address), sizeof address) != 0)
        _exit (3);
      timeval limit {30, 0};
      setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      char byte = 0;
      ssize_t got = recv (fd, &byte, 1, 0);
      _exit (got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 4);
    }
  int status = -1;
  if (child < 0 || waitpid (child, &status, 0) != child || !WIFEXITED (status))
    return -1;
  return WEXITSTATUS (status);
}

TEST_F (dispatcher_thread, tcp_connections_of_another_user_are_refused)
{
  if (geteuid () != 0)
    GTEST_SKIP () << "acting as a second user needs root";
  rmt_manager_config_t config;
  config.port = 0;
  std::string log = folder / "d.log";
  {
    rmt_local_dispatcher_thread thread (&stop, "sim", log, config, 10, maker ());
    ASSERT_TRUE (thread.prepare ().ok ());
    ASSERT_EQ (thread.start (), 0);
    EXPECT_EQ (connect_as_user (65534, thread.listening_port ()), 0);
    stop = 1;
    EXPECT_EQ (thread.join (nullptr), 0);
  }
  EXPECT_NE (file_text (log).find ("refused a connection of another user from "), std::string::npos)
    << file_text (log);

  // This user's connections are served as before.
  stop = 0;
  rmt_local_dispatcher_thread again (&stop, "sim", folder / "again.log", config, 10, maker ());
  ASSERT_TRUE (again.prepare ().ok ());
  auto transport = std::make_unique<tcp_transport_t> ();
  ASSERT_TRUE (transport->connect ("127.0.0.1", again.listening_port ()).ok ());
  serve_one_actor (again, std::move (transport));
}

TEST_F (dispatcher_thread, serves_the_local_socket_for_port_minus_one)
{
  std::string runtime = folder / "run";
  std::filesystem::create_directory (runtime);
  std::filesystem::permissions (runtime, std::filesystem::perms::owner_all);
  setenv ("XDG_RUNTIME_DIR", runtime.c_str (), 1);
  rmt_manager_config_t config;
  config.port = -1;
  config.second_address = make_local_pipe_name ();
  rmt_local_dispatcher_thread thread (&stop, "sim", "", config, 10, maker ());
  ASSERT_TRUE (thread.prepare ().ok ());
  EXPECT_EQ (seen.dispatcher_host, config.second_address);
  EXPECT_EQ (thread.listening_port (), -1);

  auto transport = std::make_unique<pipe_transport_t> ();
  ASSERT_TRUE (transport->connect (config.second_address).ok ());
  serve_one_actor (thread, std::move (transport));
  unsetenv ("XDG_RUNTIME_DIR");
}

TEST_F (dispatcher_thread, preparing_on_a_taken_port_fails_with_bind_error)
{
  socket_test::loopback_port taken;
  rmt_manager_config_t config;
  config.port = taken.port;
  {
    rmt_local_dispatcher_thread thread (&stop, "sim", folder / "d.log", config, 10, maker ());
    EXPECT_EQ (thread.prepare ().code, RMT_ERROR_BIND);
  }
  // The failed attempt holds nothing: a free port prepares.
  config.port = 0;
  rmt_local_dispatcher_thread thread (&stop, "sim", folder / "d.log", config, 10, maker ());
  EXPECT_TRUE (thread.prepare ().ok ());
}

// A start of a port search binds before its log: a taken port leaves no
// log file; a log that cannot be opened is refused once the port is bound,
// and the port is released; a bound port logs as any start does.
TEST_F (dispatcher_thread, a_start_that_logs_only_once_bound_leaves_no_log_for_a_taken_port)
{
  socket_test::loopback_port taken;
  rmt_manager_config_t config;
  config.port = taken.port;
  {
    rmt_local_dispatcher_thread thread (&stop, "sim", folder / "taken.log", config, 10, maker ());
    thread.log_only_once_bound ();
    rmt_error_t prepared = thread.prepare ();
    EXPECT_EQ (prepared.code, RMT_ERROR_BIND);
    EXPECT_STREQ (prepared.description (),
                  ("Cannot bind socket to port " + std::to_string (taken.port) + ": Address already in use").c_str ());
  }
  EXPECT_TRUE (folder.names ().empty ());

  config.port = 0;
  const std::string in_a_folder = folder / "folder.log";
  std::filesystem::create_directory (in_a_folder);
  {
    rmt_local_dispatcher_thread thread (&stop, "sim", in_a_folder, config, 10, maker ());
    thread.log_only_once_bound ();
    rmt_error_t prepared = thread.prepare ();
    EXPECT_EQ (prepared.code, RMT_ERROR_CUSTOM);
    EXPECT_STREQ (
      prepared.description (),
      ("cannot open the dispatcher log file '" + in_a_folder + "': not a regular file but a folder").c_str ());
    EXPECT_EQ (thread.listening_port (), -1);
  }

  rmt_local_dispatcher_thread thread (&stop, "sim", folder / "bound.log", config, 10, maker ());
  thread.log_only_once_bound ();
  rmt_error_t prepared = thread.prepare ();
  ASSERT_TRUE (prepared.ok ()) << prepared.description ();
  ASSERT_GT (thread.listening_port (), 0);
  EXPECT_NE (folder.text ("bound.log").find ("Binded to the port #" + std::to_string (thread.listening_port ()) + "\n"),
             std::string::npos)
    << folder.text ("bound.log");
}

// Refused before the engine is made or anything is bound, on TCP and on the
// local socket alike.
TEST_F (dispatcher_thread, a_log_file_that_cannot_be_opened_is_refused_before_anything_is_bound)
{
  const std::string runtime = folder / "run";
  std::filesystem::create_directory (runtime);
  std::filesystem::permissions (runtime, std::filesystem::perms::owner_all);
  setenv ("XDG_RUNTIME_DIR", runtime.c_str (), 1);
  const std::string log = folder / "missing/d.log";
  for (int32_t port : {0, -1})
    {
      SCOPED_TRACE (port);
      rmt_manager_config_t config;
      config.port = port;
      if (port == -1)
        config.second_address = make_local_pipe_name ();
      bool engine_made = false;
      rmt_local_dispatcher_thread thread (&stop, "sim", log, config, 10, [&] (const rmt_local_engine_settings_t &) {
        engine_made = true;
        return std::make_unique<test_engine> ();
      });
      rmt_error_t prepared = thread.prepare ();
      EXPECT_EQ (prepared.code, RMT_ERROR_CUSTOM);
      EXPECT_STREQ (prepared.description (),
                    ("cannot open the dispatcher log file '" + log + "': No such file or directory").c_str ());
      EXPECT_FALSE (engine_made);
      EXPECT_EQ (thread.listening_port (), -1);
    }
  // The local socket's folder holds no socket.
  EXPECT_TRUE (std::filesystem::is_empty (runtime));
  unsetenv ("XDG_RUNTIME_DIR");
}

TEST_F (dispatcher_thread, local_socket_that_cannot_be_made_fails_with_listen_error)
{
  rmt_manager_config_t config;
  config.port = -1;
  config.second_address = "no/such/name";
  rmt_local_dispatcher_thread thread (&stop, "sim", "", config, 10, maker ());
  rmt_error_t prepared = thread.prepare ();
  EXPECT_EQ (prepared.code, RMT_ERROR_LISTEN);
  EXPECT_NE (std::string (prepared.description ()).find ("Cannot listen on the local socket: "), std::string::npos);
}

TEST_F (dispatcher_thread, without_an_engine_nothing_is_prepared)
{
  rmt_manager_config_t config;
  config.port = 0;
  rmt_local_dispatcher_thread thread (&stop, "sim", "", config, 10, nullptr);
  EXPECT_EQ (thread.prepare ().code, RMT_ERROR_NOT_INITED);
  EXPECT_EQ (thread.listening_port (), -1);
}

}
