// The client's own dispatcher and main window where the tests need a
// narrowed port range or a shorter wait than a client program gets: the
// bound of the port search, a main window that never registers, a connect
// that fails after the dispatcher started, and a main window that still runs
// when the client goes.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "api/client/create_external_client.h"
#include "api/client/init_api_library.h"
#include "api/client/rmt_external_client.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "foundation/process_launcher.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/socket_test_support.h"
#include "support/child_processes.h"
#include "support/client_test_support.h"
#include "support/held_port.h"
#include "support/temp_folder.h"

namespace
{

constexpr auto watchdog = std::chrono::seconds (60);

using client_test::held_port;

class local_start : public testing::Test
{
protected:
  temp_folder logs;
  std::unique_ptr<rmt_external_client_t> client = create_external_client ();

  // Threads named "Dispatcher" before the test: the launcher's forking
  // thread carries the name of the thread that first launched, which may
  // have been the dispatcher of an earlier test in this process.
  int dispatcher_threads_before = 0;

  void SetUp () override
  {
    init_api_library ();
    dispatcher_threads_before = client_test::thread_count_named ("Dispatcher");
  }

  void TearDown () override
  {
    destroy_client ();
    EXPECT_TRUE (client_test::eventually ([] { return client_test::child_processes ().empty (); }));
    EXPECT_TRUE (client_test::eventually (
      [this] { return client_test::thread_count_named ("Dispatcher") == dispatcher_threads_before; }));
  }

  // The client goes on another thread, under the watchdog.
  void destroy_client ()
  {
    auto destroyed = std::async (std::launch::async, [gone = std::move (client)] () mutable { gone.reset (); });
    if (destroyed.wait_for (watchdog) != std::future_status::ready)
      {
        ADD_FAILURE () << "destroying the client did not end";
        std::abort ();
      }
  }

  // A first port of three that were free a moment ago: from a free
  // ephemeral one. Other programs' connections take ephemeral ports all the
  // time, so the three are looked at and another start is drawn when one is
  // in use.
  static int32_t first_of_three ()
  {
    int32_t first = 0;
    for (int attempt = 0; attempt < 50; attempt++)
      {
        socket_test::loopback_port probe (false);
        first = std::min (probe.port, 65000);
        if (port_is_free (first + 1) && port_is_free (first + 2))
          break;
      }
    return first;
  }

  static bool port_is_free (int32_t port)
  {
    socket_test::scoped_socket probe (::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (static_cast<uint16_t> (port));
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return bind (probe.socket, reinterpret_cast<sockaddr *> (&address), sizeof address) == 0;
  }
};

TEST_F (local_start, the_port_search_stops_at_its_bound)
{
  const int32_t first = first_of_three ();
  held_port a (first), b (first + 1), c (first + 2);
  client->set_local_start_settings ({first, 3});
  const std::string log = logs / "d.log";
  rmt_manager_config_t config;
  config.port = 4;
  rmt_error_t refused = client->create_local_dispatcher ("", log, &config, 10, false);
  EXPECT_EQ (refused.code, RMT_ERROR_BIND);
  // The ports tried, then the last one and the system's reason.
  EXPECT_STREQ (refused.description (),
                fmt::format ("No port from {} to {} could be used; the last: Cannot bind socket to port {}: Address "
                             "already in use",
                             first, first + 2, first + 2)
                  .c_str ());
  EXPECT_EQ (config.port, 4);
  EXPECT_FALSE (client->is_local_dispatcher);
  EXPECT_FALSE (client->local_dispatcher_thread);
  // No file of a port: the log the caller named tells the three ports
  // tried and why, in one line, and nothing else.
  EXPECT_EQ (logs.names (), std::vector<std::string> {"d.log"});
  const std::string told = logs.text ("d.log");
  EXPECT_NE (told.find (fmt::format ("dispatcher   error: The port search from {} found no port it could use: "
                                     "ports {} to {}: Address already in use\n",
                                     first, first, first + 2)),
             std::string::npos)
    << told;
  EXPECT_EQ (std::count (told.begin (), told.end (), '\n'), 1) << told;
}

// A search that passes ports tells which and why in the log the caller
// named, and where the dispatcher runs, which logs under the port's name;
// the ports passed leave no file.
TEST_F (local_start, a_search_that_passes_ports_tells_them_in_the_callers_log)
{
  const int32_t first = first_of_three ();
  held_port a (first), b (first + 1);
  client->set_local_start_settings ({first, 3});
  rmt_manager_config_t config;
  rmt_error_t started = client->create_local_dispatcher ("", logs / "d.log", &config, 10, false);
  ASSERT_TRUE (started.ok ()) << started.description ();
  ASSERT_EQ (config.port, first + 2);
  const std::string used_log = std::to_string (first + 2) + "_d.log";
  EXPECT_EQ (logs.names (), (std::vector<std::string> {used_log, "d.log"}));
  const std::string told = logs.text ("d.log");
  EXPECT_NE (told.find (fmt::format ("dispatcher message: The port search from {} could not use ports {} to {}: "
                                     "Address already in use; the dispatcher listens on port {}, its log '{}'\n",
                                     first, first, first + 1, first + 2, logs / used_log)),
             std::string::npos)
    << told;
  EXPECT_EQ (std::count (told.begin (), told.end (), '\n'), 1) << told;
  EXPECT_NE (logs.text (used_log).find (fmt::format ("Binded to the port #{}\n", first + 2)), std::string::npos)
    << logs.text (used_log);
}

// The log of a later port is the port's own file: when that one cannot be
// opened the search ends there with its refusal, and nothing runs.
TEST_F (local_start, a_later_port_whose_log_cannot_be_opened_ends_the_search)
{
  const int32_t first = first_of_three ();
  held_port a (first);
  client->set_local_start_settings ({first, 3});
  const std::string log = logs / "d.log";
  const std::string second_log = logs / (std::to_string (first + 1) + "_d.log");
  // A folder where the file would be.
  std::filesystem::create_directory (second_log);
  rmt_error_t refused = client->create_local_dispatcher ("", log, nullptr, 10, false);
  EXPECT_EQ (refused.code, RMT_ERROR_CUSTOM);
  EXPECT_STREQ (refused.description (),
                ("cannot open the dispatcher log file '" + second_log + "': not a regular file but a folder").c_str ());
  EXPECT_FALSE (client->is_local_dispatcher);
  EXPECT_FALSE (client->local_dispatcher_thread);
  EXPECT_FALSE (client->is_connected ());
  EXPECT_FALSE (std::filesystem::exists (logs / (std::to_string (first + 2) + "_d.log")));
  EXPECT_TRUE (port_is_free (first + 1));
  // The caller's log tells the port passed and the refusal that ended the
  // search.
  EXPECT_NE (logs.text ("d.log").find (fmt::format ("dispatcher   error: The port search from {} could not use port "
                                                    "{}: Address already in use; on port {}: {}\n",
                                                    first, first, first + 1, refused.description ())),
             std::string::npos)
    << logs.text ("d.log");
}

TEST_F (local_start, the_last_port_of_the_range_is_used_and_reported)
{
  const int32_t first = first_of_three ();
  held_port a (first), b (first + 1);
  client->set_local_start_settings ({first, 3});
  rmt_manager_config_t config;
  rmt_error_t started = client->create_local_dispatcher ("", "", &config, 10, false);
  ASSERT_TRUE (started.ok ()) << started.description ();
  EXPECT_EQ (config.port, first + 2);
  EXPECT_EQ (config.host, "127.0.0.1");
  EXPECT_TRUE (client->is_local_dispatcher);
  EXPECT_EQ (client->local_dispatcher_thread->listening_port (), first + 2);
}

TEST_F (local_start, a_failed_connect_stops_the_dispatcher_it_started)
{
  rmt_external_client_timeouts_t timeouts;
  timeouts.calc_jobs_ms = 0;
  client->set_timeouts (timeouts);
  for (int32_t port : {0, -1})
    {
      // The job list is waited for a millisecond at most, and the own
      // dispatcher often answers within one: then again, until an answer
      // comes too late.
      rmt_error_t started;
      EXPECT_TRUE (client_test::eventually (
        [&] {
          started = client->create_local_dispatcher__force_ports ("", "", port, 10);
          return !started.ok ();
        },
        60000));
      EXPECT_EQ (started.code, RMT_ERROR_WAIT_TIMEOUT) << port;
      EXPECT_FALSE (client->is_local_dispatcher);
      EXPECT_FALSE (client->local_dispatcher_thread);
      EXPECT_FALSE (client->is_connected ());
      EXPECT_EQ (client_test::thread_count_named ("Dispatcher"), dispatcher_threads_before);
    }
}

TEST_F (local_start, a_main_window_that_never_registers_is_ended_after_the_wait)
{
  setenv ("ORVANE_STAND_IN_FAULT", "never_register", 1);
  rmt_local_start_settings_t settings;
  settings.main_window_wait_ms = 1500;
  settings.first_port = held_port (0).port; // free a moment ago: the search from 5555 is another test's
  client->set_local_start_settings (settings);
  int32_t actor = 77;
  uint32_t process = 0;
  rmt_error_t launched = client->launch_main_window (STAND_IN_GUI_PATH, &actor, &process);
  unsetenv ("ORVANE_STAND_IN_FAULT");
  EXPECT_EQ (launched.code, RMT_ERROR_CUSTOM);
  EXPECT_STREQ (launched.description (), "Cannot determine id of main window");
  EXPECT_EQ (actor, 77);
  EXPECT_EQ (process, 0u);
  EXPECT_EQ (client->main_window_actor_id, -1);
  EXPECT_TRUE (client_test::child_processes ().empty ());
  // Still connected to its own dispatcher.
  EXPECT_TRUE (client->is_local_dispatcher);
  EXPECT_TRUE (client->is_connected ());
}

TEST_F (local_start, a_main_window_still_running_when_the_client_goes_is_ended)
{
  ASSERT_TRUE (client->create_local_dispatcher__force_ports ("", "", 0, 10).ok ());
  // A window that outlives its dispatcher and a lost connection.
  client->main_window_process = std::make_unique<started_process_info> ();
  process_launch_options options (false);
  ASSERT_TRUE (options.launch ("/bin/sleep", {"600"}, nullptr, client->main_window_process.get (), nullptr, nullptr)
                 .ok ());
  const int32_t window = get_process_id (client->main_window_process.get ());
  client->join_threads (true);
  client->close_transport ();
  client->disconnect ();
  EXPECT_TRUE (client_test::process_group_alive (window));
  destroy_client ();
  EXPECT_FALSE (client_test::process_group_alive (window));
}

}
