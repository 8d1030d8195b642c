// A client program's own dispatcher through Orvapi.h alone: the port search
// and forced ports (TCP and the local socket), jobs on it, the stand-in's
// main window and graphical documents in it, the refusals a client meets,
// second starts and launches, and what freeing the manager leaves behind:
// no child process, no process group, no thread of the library.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Orvapi.h"
#include "support/child_processes.h"
#include "support/client_test_guards.h"
#include "support/client_test_support.h"
#include "support/dispatcher_host_process.h"
#include "support/document_road_scenario.h"
#include "support/held_port.h"
#include "support/job_road_scenario.h"
#include "support/temp_folder.h"

namespace
{

using namespace client_test;

bool file_exists (const std::string &path)
{
  return std::filesystem::is_regular_file (path);
}

std::string file_text (const std::string &path)
{
  std::ifstream file (path);
  return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char> ());
}

// The launcher forks from one thread that lives as long as the process and
// is made on first use, with the name of the thread that made it. Made here
// from the test's thread, so that only the dispatcher's own thread is named
// "Dispatcher" (a job's output readers, made by that thread, carry its name
// until the job ends).
void start_the_launcher_from_this_thread ()
{
  static bool started = false;
  if (std::exchange (started, true))
    return;
  Orvapi_manager_t *manager = nullptr;
  ASSERT_TRUE (Orvapi::orvn_create_manager (&manager).ok ());
  // A window that ends at once: refused, after the launcher has run.
  EXPECT_FALSE (manager->launch_orvn_main_window ("/bin/true", nullptr).ok ());
  Orvapi::orvn_free_manager (manager);
}

bool no_dispatcher_thread ()
{
  return thread_count_named ("Dispatcher") == 0;
}

// After every test: nothing the library started is left. Port searches
// start at a port the system picks: the search from 5555 is the port-search
// test's alone.
class local_dispatcher : public ::testing::Test
{
protected:
  temp_folder logs;
  scoped_environment search_from_a_free_port {"ORVAPI_LOCAL_PORT_SEARCH_FROM", "0"};

  void SetUp () override
  {
    Orvapi::init ();
    start_the_launcher_from_this_thread ();
  }

  void TearDown () override
  {
    EXPECT_TRUE (eventually ([] { return child_processes ().empty (); }))
      << child_processes ().size () << " child processes left, the first " << child_processes ().front ();
    EXPECT_TRUE (eventually (no_dispatcher_thread));
    EXPECT_EQ (thread_count_named ("RMT "), 0);
  }
};

TEST_F (local_dispatcher, the_port_search_passes_taken_ports_and_names_the_log_after_the_port_used)
{
  unsetenv ("ORVAPI_LOCAL_PORT_SEARCH_FROM"); // from 5555, as a client program searches
  // Held by this test: other tests search from 5555 too (a main window's
  // dispatcher, say), and a port they hold now may be free again when the
  // search comes to it. A program that holds one for longer than tests do
  // (a dispatcher kept running on the default port) leaves the search from
  // 5555 nothing to show here.
  std::unique_ptr<held_port> first, second;
  const bool held = eventually ([&] {
    first = std::make_unique<held_port> (5555);
    second = std::make_unique<held_port> (5556);
    return first->held && second->held;
  }, 60000);
  if (!held)
    GTEST_SKIP () << "cannot run here: another program has held port 5555 or 5556 for a minute, so the search "
                     "from 5555 cannot be tried";
  // Unset, and set to what is no port: the search starts at 5555 either
  // way; a value that is not taken is named in the first start's log.
  const struct
  {
    const char *value;
    const char *warning;
  } cases[] = {
    {"5m", "ORVAPI_LOCAL_PORT_SEARCH_FROM='5m' is not a whole number from 0 to 65535; 5555 is used instead"},
    {"70000", "ORVAPI_LOCAL_PORT_SEARCH_FROM='70000' is outside 0 to 65535; 5555 is used instead"},
    {nullptr, nullptr},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.value ? c.value : "unset");
      if (c.value)
        setenv ("ORVAPI_LOCAL_PORT_SEARCH_FROM", c.value, 1);
      else
        unsetenv ("ORVAPI_LOCAL_PORT_SEARCH_FROM");
      const std::string folder = logs / (c.value ? c.value : "unset");
      ASSERT_TRUE (std::filesystem::create_directory (folder));
      const std::string log = folder + "/d.log";
      manager_holder manager;
      int port = -7;
      Orvapi_error_t started = manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, log.c_str (), &port);
      ASSERT_TRUE (started.ok ()) << started.description ();
      // 5557 unless another program holds that one too.
      EXPECT_GE (port, 5557);
      EXPECT_LE (port, 6554);
      EXPECT_TRUE (manager->is_local_dispatcher ());
      EXPECT_EQ (manager->is_connected (), 1);
      EXPECT_EQ (thread_count_named ("Dispatcher"), 1);
      // The dispatcher logs under the caller's name with its port in front;
      // the ports passed leave no file of their own: the log the caller
      // named tells them, why, and where the dispatcher is.
      const std::string used_log = folder + "/" + std::to_string (port) + "_d.log";
      EXPECT_TRUE (file_exists (used_log));
      EXPECT_EQ (std::distance (std::filesystem::directory_iterator (folder), std::filesystem::directory_iterator ()),
                 2);
      const std::string told = file_text (log);
      EXPECT_NE (told.find ("dispatcher message: The port search from 5555 could not use ports 5555 to "
                            + std::to_string (port - 1) + ": Address already in use; the dispatcher listens on port "
                            + std::to_string (port) + ", its log '" + used_log + "'\n"),
                 std::string::npos)
        << told;
      if (c.warning)
        EXPECT_NE (told.find (c.warning), std::string::npos) << told;
      else
        EXPECT_EQ (told.find ("ORVAPI_LOCAL_PORT_SEARCH_FROM"), std::string::npos) << told;
      if (!c.value)
        run_job_to_a_date (manager.manager);
    }
}

// ORVAPI_LOCAL_PORT_SEARCH_FROM moves the start of the search: a port
// named there is tried first (here it is taken, so the next one is used and
// names the log), and 0 starts at a port the system picks, in its range of
// ports for such binds. A main window's dispatcher is found the same way.
TEST_F (local_dispatcher, the_port_search_starts_where_the_environment_says)
{
  held_port taken (0);
  ASSERT_TRUE (taken.held);
  ASSERT_LT (taken.port, 65535);
  const std::string from = std::to_string (taken.port);
  int port = -1;
  {
    scoped_environment search_from ("ORVAPI_LOCAL_PORT_SEARCH_FROM", from.c_str ());
    manager_holder manager;
    const std::string log = logs / "d.log";
    Orvapi_error_t started = manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, log.c_str (), &port);
    ASSERT_TRUE (started.ok ()) << started.description ();
    EXPECT_GT (port, taken.port);
    EXPECT_LT (port, taken.port + 1000);
    EXPECT_TRUE (file_exists (logs / (std::to_string (port) + "_d.log")));
    run_job_to_a_date (manager.manager);
  }

  // 0: from a port of the system's range for binds to port 0 (a search may
  // pass a few taken ones).
  scoped_environment from_a_free_port ("ORVAPI_LOCAL_PORT_SEARCH_FROM", "0");
  int low = 0, high = 0;
  std::ifstream range ("/proc/sys/net/ipv4/ip_local_port_range");
  ASSERT_TRUE (range >> low >> high);
  manager_holder manager;
  Orvapi_error_t started = manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, nullptr, &port);
  ASSERT_TRUE (started.ok ()) << started.description ();
  EXPECT_GE (port, low);
  EXPECT_LE (port, high + 1000);
  unsigned window = 0;
  Orvapi_error_t launched = manager->launch_orvn_main_window (STAND_IN_GUI_PATH, &window);
  ASSERT_TRUE (launched.ok ()) << launched.description ();
  const std::vector<std::string> arguments = command_line_of (static_cast<int> (window));
  ASSERT_EQ (arguments.size (), 2u);
  const std::string option = "--dispatcher-task-port=";
  ASSERT_EQ (arguments[1].rfind (option, 0), 0u) << arguments[1];
  EXPECT_GE (std::stoi (arguments[1].substr (option.size ())), low);
  EXPECT_LE (std::stoi (arguments[1].substr (option.size ())), high + 1000);
}

// A search whose last port is taken (it goes no further than 65535) says
// which port and why.
TEST_F (local_dispatcher, a_search_whose_last_port_is_taken_names_the_port_and_the_reason)
{
  held_port last (65535);
  if (!last.held)
    GTEST_SKIP () << "cannot run here: another program holds port 65535";
  scoped_environment search_from ("ORVAPI_LOCAL_PORT_SEARCH_FROM", "65535");
  manager_holder manager;
  int port = 7;
  Orvapi_error_t refused = manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, nullptr, &port);
  EXPECT_EQ (refused.id (), 57);
  EXPECT_STREQ (refused.description (), "Cannot bind socket to port 65535: Address already in use");
  EXPECT_EQ (port, -1);
  EXPECT_FALSE (manager->is_local_dispatcher ());
  EXPECT_EQ (thread_count_named ("Dispatcher"), 0);
}

// A local socket whose path would not fit a socket address (a runtime
// folder deep in the tree): the start says so, with the path's length and
// the limit, and nothing starts.
TEST_F (local_dispatcher, a_local_socket_path_too_long_is_told_with_its_length)
{
  const std::string deep = logs / std::string (100, 'd');
  ASSERT_TRUE (std::filesystem::create_directory (deep));
  std::filesystem::permissions (deep, std::filesystem::perms::owner_all);
  const char *saved = std::getenv ("XDG_RUNTIME_DIR");
  const std::string kept = saved ? saved : "";
  setenv ("XDG_RUNTIME_DIR", deep.c_str (), 1);
  manager_holder manager;
  Orvapi_error_t refused = manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0);
  if (saved)
    setenv ("XDG_RUNTIME_DIR", kept.c_str (), 1);
  else
    unsetenv ("XDG_RUNTIME_DIR");
  EXPECT_EQ (refused.id (), 58);
  const std::string text = refused.description ();
  EXPECT_EQ (text.rfind ("Cannot listen on the local socket: the local socket path " + deep + "/", 0), 0u) << text;
  EXPECT_NE (text.find (" is too long: "), std::string::npos) << text;
  EXPECT_NE (text.find (" bytes, where a socket address holds at most 107"), std::string::npos) << text;
  EXPECT_FALSE (manager->is_local_dispatcher ());
  EXPECT_EQ (thread_count_named ("Dispatcher"), 0);
}

// A runtime folder that cannot hold the local socket is passed over for the
// private folder under /tmp, and the dispatcher's log says so, naming it and
// why; the client finds the socket there all the same.
TEST_F (local_dispatcher, a_runtime_folder_that_cannot_be_used_is_named_in_the_log)
{
  const std::string open_folder = logs / "open", file = logs / "file";
  ASSERT_TRUE (std::filesystem::create_directory (open_folder));
  std::filesystem::permissions (open_folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                                               | std::filesystem::perms::group_exec);
  std::ofstream (file) << "not a folder";
  const struct
  {
    std::string folder;
    const char *why;
  } cases[] = {
    {logs / "missing", "it does not exist"},
    {file, "it is no folder"},
    {open_folder, "others may enter it (mode 0750)"},
  };
  const std::string fallback = "/tmp/orvapi-" + std::to_string (geteuid ());
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.folder);
      scoped_environment runtime ("XDG_RUNTIME_DIR", c.folder.c_str ());
      const std::string log = logs / "d.log";
      std::filesystem::remove (log);
      {
        manager_holder manager;
        Orvapi_error_t started = manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, log.c_str (), 0);
        ASSERT_TRUE (started.ok ()) << started.description ();
        EXPECT_EQ (manager->is_connected (), 1);
      }
      const std::string told = file_text (log);
      EXPECT_NE (told.find ("XDG_RUNTIME_DIR='" + c.folder + "' is not used for the local socket: " + c.why + "; "
                            + fallback + " is used instead"),
                 std::string::npos)
        << told;
    }
}

TEST_F (local_dispatcher, a_forced_port_that_is_taken_fails_at_once_and_port_0_serves_the_local_socket)
{
  held_port taken (0);
  ASSERT_TRUE (taken.held);
  manager_holder manager;
  // The text names the port and the system's reason, as the log does.
  Orvapi_error_t bound = manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, taken.port);
  EXPECT_EQ (bound.id (), 57);
  EXPECT_STREQ (bound.description (),
                ("Cannot bind socket to port " + std::to_string (taken.port) + ": Address already in use").c_str ());
  EXPECT_FALSE (manager->is_local_dispatcher ());
  EXPECT_EQ (manager->is_connected (), 0);
  EXPECT_EQ (thread_count_named ("Dispatcher"), 0);
  // No TCP port above 65535: refused, nothing started (it would listen on
  // the port number cut to 16 bits).
  Orvapi_error_t refused = manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 70000);
  EXPECT_EQ (refused.id (), 9);
  EXPECT_NE (std::string (refused.description ()).find ("port 70000 is outside 1-65535"), std::string::npos)
    << refused.description ();
  EXPECT_EQ (thread_count_named ("Dispatcher"), 0);

  Orvapi_error_t started = manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0);
  ASSERT_TRUE (started.ok ()) << started.description ();
  EXPECT_TRUE (manager->is_local_dispatcher ());
  EXPECT_EQ (manager->is_connected (), 1);
  run_job_to_a_date (manager.manager);
}

// A log file that cannot be opened is refused by every form of the start,
// naming the path, before anything changes: no thread, no listening port,
// no connection, and a dispatcher that runs already stays. A good path
// starts afterwards.
TEST_F (local_dispatcher, a_log_file_that_cannot_be_opened_is_refused_and_nothing_starts)
{
  const std::string unwritable = logs / "no-such-folder/sub/dispatcher.log";
  const std::string refusal = "cannot open the dispatcher log file '" + unwritable + "': No such file or directory";
  // A port that was free a moment ago, for the forced TCP start.
  const int free_port = held_port (0).port;
  manager_holder manager;
  struct
  {
    const char *form;
    int forced_port;
  } const cases[] = {
    {"port search", -1},
    {"forced TCP port", free_port},
    {"local socket", 0},
  };
  auto start = [&] (const auto &c, const char *log, int *port) {
    return c.forced_port < 0 ? manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, log, port)
                             : manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, log, c.forced_port);
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.form);
      int port = 77;
      Orvapi_error_t refused = start (c, unwritable.c_str (), &port);
      EXPECT_EQ (refused.id (), 118);
      EXPECT_EQ (refused.description (), refusal);
      if (c.forced_port < 0)
        {
          EXPECT_EQ (port, -1);
        }
      EXPECT_EQ (manager->is_connected (), 0);
      EXPECT_FALSE (manager->is_local_dispatcher ());
      EXPECT_EQ (thread_count_named ("Dispatcher"), 0);
      EXPECT_FALSE (std::filesystem::exists (logs / "no-such-folder"));
    }
  // Nothing was bound to the forced port.
  EXPECT_TRUE (held_port (free_port).held);

  // A good log on the port that was refused (nothing held it), then a
  // refused replacement by every form: the running dispatcher stays. (No
  // start here searches from 5555, which the port-search test holds.)
  const std::string good = logs / "d.log";
  Orvapi_error_t started = manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, good.c_str (),
                                                                          free_port);
  ASSERT_TRUE (started.ok ()) << started.description ();
  EXPECT_TRUE (file_exists (good));
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.form);
      int port = 77;
      EXPECT_EQ (start (c, unwritable.c_str (), &port).id (), 118);
      EXPECT_EQ (manager->is_connected (), 1);
      EXPECT_TRUE (manager->is_local_dispatcher ());
      EXPECT_EQ (thread_count_named ("Dispatcher"), 1);
    }
  run_job_to_a_date (manager.manager);
}

TEST_F (local_dispatcher, a_local_start_does_not_authenticate_with_credentials_of_a_remote_connect)
{
  // A remote connect with a user, to a port where nobody listens.
  held_port dead (0);
  const int dead_port = dead.port;
  close (dead.socket);
  dead.socket = -1;
  manager_holder manager;
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (dead_port);
  Orvapi_string crypted;
  EXPECT_TRUE (Orvapi::encrypt_password_checked (Orvapi_string ("secret"), crypted).ok ());
  options.set_user_name_and_crypted_password ("someone", crypted.c_str ());
  EXPECT_FALSE (manager->connect_to_dispatcher (options).ok ());

  for (int port : {0, -1})
    {
      Orvapi_error_t started = manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, port);
      EXPECT_TRUE (started.ok ()) << port << ": " << started.description ();
    }
  int port = -1;
  Orvapi_error_t started = manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, nullptr, &port);
  EXPECT_TRUE (started.ok ()) << started.description ();
  EXPECT_GE (port, 5555);
}

TEST_F (local_dispatcher, a_second_start_replaces_the_first_and_a_remote_connect_clears_the_local_state)
{
  manager_holder manager;
  int first = -1;
  int second = -1;
  ASSERT_TRUE (manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, nullptr, &first).ok ());
  ASSERT_TRUE (manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, nullptr, &second).ok ());
  EXPECT_EQ (thread_count_named ("Dispatcher"), 1);
  EXPECT_TRUE (manager->is_local_dispatcher ());
  ASSERT_TRUE (manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0).ok ());
  EXPECT_EQ (thread_count_named ("Dispatcher"), 1);
  run_job_to_a_date (manager.manager);

  dispatcher_host_process host (dispatcher_host_process::kind_t::tcp);
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (host.port);
  Orvapi_error_t connected = manager->connect_to_dispatcher (options);
  ASSERT_TRUE (connected.ok ()) << connected.description ();
  EXPECT_FALSE (manager->is_local_dispatcher ());
  EXPECT_FALSE (manager->is_connected_to_main_window ());
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  Orvapi_graphical_document_t *document = nullptr;
  EXPECT_EQ (manager->launch_graphical_document (params, document).id (), 70);
  EXPECT_EQ (document, nullptr);
  manager.free ();
  host.shut_down ();
}

// A stop asked at once after the launch, before the job can have
// registered, is not lost: it reaches the job when it registers, or freeing
// the job object ends a job that never took it. Ten launches, each followed
// at once by a stop and a free, leave no job process after 5 s.
TEST_F (local_dispatcher, a_stop_right_after_the_launch_ends_the_job)
{
  manager_holder manager;
  ASSERT_TRUE (manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0).ok ());
  for (int i = 0; i < 10; i++)
    {
      Orvapi_start_params_t params (example ("black_oil.data").c_str ());
      int id = -1;
      ASSERT_TRUE (manager->launch_job (params, &id).ok ());
      Orvapi_job_t *job = nullptr;
      ASSERT_TRUE (manager->get_job_by_id (id, job).ok ());
      Orvapi_error_t stopped = job->stop ();
      EXPECT_TRUE (stopped.ok ()) << stopped.description ();
      Orvapi::orvn_free_job (job);
    }
  EXPECT_TRUE (eventually ([] { return child_processes ().empty (); }, 5000))
    << child_processes ().size () << " job processes left";

  // Kept with a request, the stop reaches the job once it registers: the
  // request completes with the job's answer and the job ends by itself.
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (manager->launch_job (params, &id).ok ());
  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (id, job).ok ());
  Orvapi_request_t request;
  ASSERT_TRUE (job->stop (&request).ok ());
  Orvapi_error_t answered = bounded ([&] { return request.wait (); });
  EXPECT_TRUE (answered.ok ()) << answered.description ();
  EXPECT_TRUE (eventually ([&] { return job->is_job_ended () == 1; }));
  Orvapi::orvn_free_job (job);
}

// A job that never registers: its stop is kept (with a request, the call
// does not wait for it), and freeing the job object takes the stop back,
// which completes its request at once, and ends the job through the
// dispatcher.
TEST_F (local_dispatcher, freeing_a_job_that_never_took_its_stop_ends_it)
{
  scoped_environment silent ("ORVANE_STAND_IN_FAULT", "never_register");
  manager_holder manager;
  ASSERT_TRUE (manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0).ok ());
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (manager->launch_job (params, &id).ok ());
  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (id, job).ok ());
  Orvapi_request_t request;
  ASSERT_TRUE (job->stop (&request).ok ());
  ASSERT_FALSE (child_processes ().empty ());
  EXPECT_EQ (job->is_job_started (), 0);
  Orvapi::orvn_free_job (job);
  EXPECT_EQ (bounded ([&] { return request.wait (); }).id (), 33);
  EXPECT_TRUE (eventually ([] { return child_processes ().empty (); }, 5000)) << "the job runs on";
}

// Job ids that no dispatcher issued: a negative one (what a failed launch
// leaves) is refused; a wait for one the dispatcher never issued ends at
// once. A job the dispatcher holds but that has not registered yet, here
// launched by another client, is waited for.
TEST_F (local_dispatcher, a_wait_for_a_job_never_issued_ends_at_once_and_one_for_a_queued_job_waits)
{
  scoped_environment silent ("ORVANE_STAND_IN_FAULT", "never_register");
  manager_holder owner, watcher;
  int port = -1;
  ASSERT_TRUE (owner->create_local_dispatcher (STAND_IN_CONSOLE_PATH, nullptr, &port).ok ());
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (port);
  ASSERT_TRUE (watcher->connect_to_dispatcher (options).ok ());

  Orvapi_job_t *job = nullptr;
  Orvapi_error_t refused = watcher->get_job_by_id (-1, job);
  EXPECT_EQ (refused.id (), 114);
  EXPECT_STREQ (refused.description (), "Wrong job id: -1 (job ids are 0 or more)");
  EXPECT_EQ (job, nullptr);

  Orvapi_job_t *never_issued = nullptr;
  ASSERT_TRUE (watcher->get_job_by_id (123456, never_issued).ok ());
  Orvapi_error_t waited = bounded ([&] { return never_issued->wait_for_start (); });
  EXPECT_EQ (waited.id (), 35);
  EXPECT_STREQ (waited.description (), "Task is not started: the dispatcher holds no job 123456");
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  EXPECT_EQ (never_issued->state (&state).id (), 35);
  Orvapi::orvn_free_job (never_issued);

  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (owner->launch_job (params, &id).ok ());
  Orvapi_job_t *queued = nullptr;
  ASSERT_TRUE (watcher->get_job_by_id (id, queued).ok ());
  auto waiting = std::async (std::launch::async, [queued] { return queued->wait_for_start (); });
  EXPECT_EQ (waiting.wait_for (std::chrono::milliseconds (500)), std::future_status::timeout);
  // Its owner stops it and frees it before it registered: the job ends,
  // which ends the wait.
  Orvapi_job_t *owned = nullptr;
  ASSERT_TRUE (owner->get_job_by_id (id, owned).ok ());
  {
    Orvapi_request_t stop;
    ASSERT_TRUE (owned->stop (&stop).ok ());
  }
  Orvapi::orvn_free_job (owned);
  if (waiting.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
    {
      ADD_FAILURE () << "the wait for the queued job did not end with the job";
      std::abort ();
    }
  EXPECT_TRUE (waiting.get ().ok ());
  EXPECT_EQ (queued->is_job_ended (), 1);
  Orvapi::orvn_free_job (queued);
  watcher.free ();
}

// A manager connected to the host.
void connect_to (manager_holder &manager, const dispatcher_host_process &host)
{
  Orvapi_connection_options_t options;
  options.set_remote_ip ("127.0.0.1");
  options.set_port (host.port);
  Orvapi_error_t connected = manager->connect_to_dispatcher (options);
  ASSERT_TRUE (connected.ok ()) << connected.description ();
}

using host_kind = dispatcher_host_process::kind_t;

// A wait for the start of a job this client did not launch first asks the
// dispatcher's queue. A dispatcher that never answers that question keeps
// neither the wait past the job's start nor another thread's call; without
// an answer or a start, the wait goes on. The jobs register 1.5 s after
// their launch, so each wait begins before its job has registered.
TEST_F (local_dispatcher, a_queue_question_never_answered_holds_neither_the_wait_nor_other_calls)
{
  dispatcher_host_process host (host_kind::tcp,
                                {"DISPATCHER_HOST_FAULT=silent_queue_job_ids", "ORVANE_STAND_IN_REGISTER_MS=1500"});
  manager_holder owner, watcher;
  connect_to (owner, host);
  connect_to (watcher, host);
  auto launch = [&owner] {
    Orvapi_start_params_t params (example ("black_oil.data").c_str ());
    int id = -1;
    EXPECT_TRUE (owner->launch_job (params, &id).ok ());
    return id;
  };
  // Waits on another thread for the watcher's object of the job.
  auto wait_for = [&watcher] (int id, Orvapi_job_t *&job) {
    EXPECT_TRUE (watcher->get_job_by_id (id, job).ok ());
    return std::async (std::launch::async, [job] { return job->wait_for_start (); });
  };

  Orvapi_job_t *first = nullptr;
  auto first_waits = wait_for (launch (), first);
  Orvapi_string version;
  EXPECT_LT (milliseconds_of ([&] { EXPECT_TRUE (watcher->get_dispatcher_version (&version).ok ()); }), 1000)
    << "a call from another thread waited behind the question";
  ASSERT_TRUE (eventually ([&] { return first->is_job_started () == 1; }));
  ASSERT_EQ (first_waits.wait_for (std::chrono::seconds (1)), std::future_status::ready)
    << "the start did not end the wait";
  EXPECT_TRUE (first_waits.get ().ok ());

  // A job not launched yet: the question goes unanswered, its time passes,
  // and the wait goes on until the job starts.
  Orvapi_job_t *second = nullptr;
  auto second_waits = wait_for (1, second);
  EXPECT_EQ (second_waits.wait_for (std::chrono::milliseconds (3500)), std::future_status::timeout);
  EXPECT_EQ (launch (), 1);
  EXPECT_TRUE (bounded ([&] { return second_waits.get (); }).ok ());

  for (Orvapi_job_t *job : {first, second})
    {
      EXPECT_TRUE (bounded ([job] { return job->stop (); }).ok ());
      Orvapi::orvn_free_job (job);
    }
  owner.free ();
  watcher.free ();
  host.shut_down ();
}

// Freeing a job whose stop is still kept sends the dispatcher a kill and
// does not wait for its answer: a dispatcher that never gives one keeps
// neither the free nor the manager's later calls. The stop's request
// completes at once, saying it was taken back.
TEST_F (local_dispatcher, a_kill_never_answered_keeps_neither_the_free_nor_later_calls)
{
  dispatcher_host_process host (host_kind::tcp,
                                {"DISPATCHER_HOST_FAULT=silent_kill_job", "ORVANE_STAND_IN_FAULT=never_register"});
  manager_holder manager;
  connect_to (manager, host);
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (manager->launch_job (params, &id).ok ());
  Orvapi_job_t *job = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (id, job).ok ());
  Orvapi_request_t stop;
  ASSERT_TRUE (job->stop (&stop).ok ());

  EXPECT_LT (milliseconds_of ([&] { (void) bounded ([job] { Orvapi::orvn_free_job (job); return Orvapi_error_t (); }); }),
             1000);
  Orvapi_error_t taken_back = bounded ([&] { return stop.wait (); }, std::chrono::seconds (1));
  EXPECT_EQ (taken_back.id (), 33);
  EXPECT_NE (std::string (taken_back.description ()).find ("its stop was taken back"), std::string::npos)
    << taken_back.description ();
  Orvapi_string version;
  EXPECT_LT (milliseconds_of ([&] { EXPECT_TRUE (manager->get_dispatcher_version (&version).ok ()); }), 1000);
  manager.free ();
  host.shut_down ();
}

// The stops kept for a job that has not registered are taken back by the
// free of any object of the job: each caller learns whose free it was.
TEST_F (local_dispatcher, a_stop_taken_back_by_the_free_of_another_object_says_so)
{
  dispatcher_host_process host (host_kind::tcp, {"ORVANE_STAND_IN_FAULT=never_register"});
  manager_holder manager;
  connect_to (manager, host);
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  int id = -1;
  ASSERT_TRUE (manager->launch_job (params, &id).ok ());
  Orvapi_job_t *kept = nullptr, *freed = nullptr;
  ASSERT_TRUE (manager->get_job_by_id (id, kept).ok ());
  ASSERT_TRUE (manager->get_job_by_id (id, freed).ok ());
  Orvapi_request_t through_kept, through_freed;
  ASSERT_TRUE (kept->stop (&through_kept).ok ());
  ASSERT_TRUE (freed->stop (&through_freed).ok ());

  (void) bounded ([freed] { Orvapi::orvn_free_job (freed); return Orvapi_error_t (); });
  Orvapi_error_t other = bounded ([&] { return through_kept.wait (); }, std::chrono::seconds (1));
  EXPECT_EQ (other.id (), 33);
  EXPECT_STREQ (other.description (),
                "Task already ended: another object of the job was freed before the job registered, so the stop "
                "kept for the job was taken back and the job is ended through the dispatcher");
  Orvapi_error_t own = bounded ([&] { return through_freed.wait (); }, std::chrono::seconds (1));
  EXPECT_EQ (own.id (), 33);
  EXPECT_STREQ (own.description (),
                "Task already ended: the job object was freed before the job registered, so its stop was taken "
                "back and the job is ended through the dispatcher");
  EXPECT_LT (milliseconds_of ([kept] { Orvapi::orvn_free_job (kept); }), 1000);
  manager.free ();
  host.shut_down ();
}

// A stop that the job refuses when it registers is not success: the
// caller gets the job's refusal, with or without a request, the job runs
// on and takes a later stop, and nothing waits forever.
TEST_F (local_dispatcher, a_kept_stop_that_the_job_refuses_gives_the_refusal)
{
  dispatcher_host_process host (host_kind::tcp,
                                {"ORVANE_STAND_IN_FAULT=refuse_first_stop", "ORVANE_STAND_IN_REGISTER_MS=500"});
  manager_holder manager;
  connect_to (manager, host);
  for (const bool with_request : {false, true})
    {
      SCOPED_TRACE (with_request ? "with a request" : "blocking");
      Orvapi_start_params_t params (example ("black_oil.data").c_str ());
      int id = -1;
      ASSERT_TRUE (manager->launch_job (params, &id).ok ());
      Orvapi_job_t *job = nullptr;
      ASSERT_TRUE (manager->get_job_by_id (id, job).ok ());
      ASSERT_EQ (job->is_job_started (), 0);
      Orvapi_request_t request;
      Orvapi_error_t refused = with_request ? job->stop (&request) : bounded ([job] { return job->stop (); });
      if (with_request)
        {
          ASSERT_TRUE (refused.ok ());
          refused = bounded ([&] { return request.wait (); });
        }
      EXPECT_EQ (refused.id (), 36);
      EXPECT_STREQ (refused.description (), "the first stop fails (a test switch)");
      EXPECT_EQ (job->is_job_started (), 1);
      Orvapi_job_state_t state = ORVN_STATE_INVALID;
      EXPECT_TRUE (job->state (&state).ok ());
      EXPECT_TRUE (bounded ([job] { return job->stop (); }).ok ());
      (void) bounded ([job] { Orvapi::orvn_free_job (job); return Orvapi_error_t (); });
    }
  manager.free ();
  host.shut_down ();
}

// The log file of a client's own dispatcher is a regular file of an
// ordinary file system: anything else is refused at once, saying why, by
// the port search and the forced start alike (a FIFO without a reader once
// kept the start waiting for good).
TEST_F (local_dispatcher, a_log_path_that_is_no_regular_file_is_refused_at_once_saying_why)
{
  const std::string fifo = logs / "fifo.log";
  ASSERT_EQ (mkfifo (fifo.c_str (), 0600), 0);
  struct
  {
    std::string path;
    // The reason; empty where the system's own text varies.
    std::string reason;
  } const cases[] = {
    {fifo, "not a regular file but a FIFO"},
    {logs.root, "not a regular file but a folder"},
    {"/dev/null", "not a regular file but a device"},
    // Files of the kernel look regular; a write to the first would rename
    // the host.
    {"/proc/sys/kernel/hostname", "not a regular file but a file of the kernel (proc file system)"},
    {"/proc/version", "not a regular file but a file of the kernel (proc file system)"},
    {"/proc/self/new.log", "not a regular file but a file of the kernel (proc file system)"},
    {"/sys/kernel/uevent_seqnum", "not a regular file but a file of the kernel (sysfs file system)"},
  };
  manager_holder manager;
  for (const auto &c : cases)
    for (const bool search : {true, false})
      {
        // A machine without sysfs mounted has no such folder.
        if (!std::filesystem::exists (std::filesystem::path (c.path).parent_path ()))
          continue;
        SCOPED_TRACE (c.path + (search ? ", port search" : ", forced local socket"));
        Orvapi_error_t refused = bounded ([&] {
          return search ? manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, c.path.c_str ())
                        : manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, c.path.c_str (), 0);
        });
        EXPECT_EQ (refused.id (), 118);
        const std::string prefix = "cannot open the dispatcher log file '" + c.path + "': ";
        const std::string text = refused.description ();
        EXPECT_EQ (text.rfind (prefix, 0), 0u) << text;
        if (!c.reason.empty ())
          EXPECT_EQ (text, prefix + c.reason);
        else
          EXPECT_GT (text.size (), prefix.size ()) << "no reason given";
        EXPECT_EQ (thread_count_named ("Dispatcher"), 0);
      }
  EXPECT_TRUE (std::filesystem::is_fifo (fifo));
}

// A folder with a message queue file system of its own, mounted by a
// helper process in namespaces of its own (unshare) and reached through
// that process's root: a folder where creating a file makes a message
// queue. Gone with the object. `reason` says why there is none (no
// unshare, or no namespaces for this user here).
class mqueue_folder
{
public:
  mqueue_folder ()
  {
    int to_helper[2];
    int from_helper[2];
    if (pipe2 (to_helper, O_CLOEXEC) != 0 || pipe2 (from_helper, O_CLOEXEC) != 0)
      {
        reason = "pipe2 failed";
        return;
      }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, to_helper[0], 0);
    posix_spawn_file_actions_adddup2 (&actions, from_helper[1], 1);
    const std::string script = "mount -t mqueue none \"$1\" && echo ready && exec cat";
    std::vector<char *> argv = {const_cast<char *> ("unshare"), const_cast<char *> ("-Urmi"),
                                const_cast<char *> ("sh"),      const_cast<char *> ("-c"),
                                const_cast<char *> (script.c_str ()), const_cast<char *> ("sh"),
                                const_cast<char *> (mount_point.root.c_str ()), nullptr};
    const int spawned = posix_spawnp (&pid, "unshare", &actions, nullptr, argv.data (), environ);
    posix_spawn_file_actions_destroy (&actions);
    close (to_helper[0]);
    close (from_helper[1]);
    input = to_helper[1];
    output = from_helper[0];
    if (spawned != 0)
      {
        pid = -1;
        reason = "the unshare program cannot be started";
        return;
      }
    std::string line;
    char c = 0;
    pollfd readable {output, POLLIN, 0};
    while (line.find ('\n') == std::string::npos && poll (&readable, 1, 10000) == 1 && read (output, &c, 1) == 1)
      line += c;
    if (line == "ready\n")
      path = "/proc/" + std::to_string (pid) + "/root" + mount_point.root;
    else
      reason = "no message queue file system could be mounted in namespaces of this user's own here";
  }
  mqueue_folder (const mqueue_folder &) = delete;
  mqueue_folder &operator= (const mqueue_folder &) = delete;
  ~mqueue_folder ()
  {
    close (input);
    close (output);
    if (pid > 0)
      {
        int status = 0;
        if (!eventually ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, 10000))
          {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
          }
      }
  }

  // Where the folder is seen from this process; empty when there is none.
  std::string path;
  std::string reason;

private:
  temp_folder mount_point;
  pid_t pid = -1;
  int input = -1;
  int output = -1;
};

// A new log file in a message queue folder would be a message queue, and
// one there is no log: refused before anything is made, also through a link
// to a file that does not exist yet.
TEST_F (local_dispatcher, a_log_path_in_a_message_queue_folder_is_refused_before_anything_is_made)
{
  mqueue_folder queues;
  if (queues.path.empty ())
    GTEST_SKIP () << "cannot run here: " << queues.reason;
  const std::string link = logs / "to_queue.log";
  ASSERT_EQ (symlink ((queues.path + "/through_link.log").c_str (), link.c_str ()), 0);
  manager_holder manager;
  for (const std::string &path : {queues.path + "/new.log", link})
    for (const bool search : {true, false})
      {
        SCOPED_TRACE (path + (search ? ", port search" : ", forced local socket"));
        Orvapi_error_t refused
          = search ? manager->create_local_dispatcher (STAND_IN_CONSOLE_PATH, path.c_str ())
                   : manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, path.c_str (), 0);
        EXPECT_EQ (refused.id (), 118);
        EXPECT_STREQ (refused.description (), ("cannot open the dispatcher log file '" + path
                                               + "': not a regular file but a file of the kernel (mqueue file system)")
                                                .c_str ());
        EXPECT_TRUE (std::filesystem::is_empty (queues.path)) << "a message queue was made";
        EXPECT_EQ (thread_count_named ("Dispatcher"), 0);
      }
}

// The main window of the stand-in (Orvane) on the manager's own dispatcher.
class main_window : public local_dispatcher
{
protected:
  // Steps slow enough to see a document calculating.
  scoped_environment pace {"ORVANE_STAND_IN_STEP_MS", "300"};
  manager_holder manager;
  unsigned window = 0;

  void TearDown () override
  {
    manager.free ();
    local_dispatcher::TearDown ();
  }

  void launch ()
  {
    Orvapi_error_t launched = manager->launch_orvn_main_window (STAND_IN_GUI_PATH, &window);
    ASSERT_TRUE (launched.ok ()) << launched.description ();
    ASSERT_GT (window, 0u);
  }

  Orvapi_graphical_document_t *open_document (Orvapi_gui_open_mode_t mode, bool set_mode = true)
  {
    Orvapi_start_params_t params (example ("black_oil.data").c_str ());
    if (set_mode)
      params.set_open_mode (mode);
    Orvapi_graphical_document_t *document = nullptr;
    Orvapi_error_t opened = manager->launch_graphical_document (params, document);
    EXPECT_TRUE (opened.ok ()) << opened.description ();
    EXPECT_NE (document, nullptr);
    return document;
  }

  static Orvapi_job_state_t state_of (Orvapi_graphical_document_t *document)
  {
    Orvapi_job_state_t state = ORVN_STATE_INVALID;
    Orvapi_error_t asked = document->state (&state);
    EXPECT_TRUE (asked.ok ()) << asked.description ();
    return state;
  }
};

TEST_F (main_window, a_document_opens_runs_pauses_closes_and_freeing_the_manager_ends_everything)
{
  launch ();
  EXPECT_TRUE (manager->is_connected_to_main_window ());
  EXPECT_TRUE (manager->is_local_dispatcher ());
  // A child of this process with exactly one argument: its dispatcher's port.
  const std::vector<std::string> arguments = command_line_of (static_cast<int> (window));
  ASSERT_EQ (arguments.size (), 2u);
  EXPECT_EQ (arguments[0], STAND_IN_GUI_PATH);
  const std::string option = "--dispatcher-task-port=";
  ASSERT_EQ (arguments[1].rfind (option, 0), 0u) << arguments[1];
  EXPECT_GE (std::stoi (arguments[1].substr (option.size ())), 5555);
  EXPECT_EQ (parent_of (std::to_string (window)), getpid ());

  run_document_road (manager.manager);

  Orvapi_graphical_document_t *document = open_document (Orvapi_GUI_OPEN_MODE__CALCULATION);
  ASSERT_NE (document, nullptr);
  // The main window hosts its documents in its own process, which the
  // dispatcher did not start: it knows no process id for them.
  unsigned process = 12345;
  EXPECT_EQ (document->process_identifier (&process).id (), 118);
  EXPECT_EQ (process, 12345u);
  EXPECT_EQ (document->process_identifier (nullptr).id (), 118);

  // Through a request: answered when waited for.
  EXPECT_TRUE (eventually ([&] { return state_of (document) == ORVN_STATE_PAUSED; }));
  Orvapi_request_t request;
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  ASSERT_TRUE (document->state (&state, &request).ok ());
  ASSERT_TRUE (request.wait ().ok ());
  EXPECT_EQ (state, ORVN_STATE_PAUSED);

  // Freed while open: closed first; the window stays.
  Orvapi::orvn_free_document (document);

  // Launched through a request: the document exists once the answer is
  // applied.
  Orvapi_start_params_t params (example ("black_oil.data").c_str ());
  Orvapi_graphical_document_t *launched = nullptr;
  Orvapi_request_t launch_request;
  ASSERT_TRUE (manager->launch_graphical_document (params, launched, &launch_request).ok ());
  EXPECT_EQ (launched, nullptr);
  ASSERT_TRUE (launch_request.wait ().ok ());
  ASSERT_NE (launched, nullptr);
  EXPECT_TRUE (eventually ([&] { return state_of (launched) != ORVN_STATE_INVALID; }));
  Orvapi::orvn_free_document (launched);
  EXPECT_TRUE (manager->is_connected_to_main_window ());
  Orvapi::orvn_free_document (nullptr);

  manager.free ();
  EXPECT_NE (kill (static_cast<pid_t> (window), 0), 0);
  EXPECT_FALSE (process_group_alive (static_cast<int> (window)));
}

TEST_F (main_window, run_and_pause_need_calculation_mode_and_send_nothing_otherwise)
{
  launch ();
  struct
  {
    Orvapi_gui_open_mode_t mode;
    bool set;
  } const cases[] = {
    {Orvapi_GUI_OPEN_MODE__VIEW_RESULTS, true},
    {Orvapi_GUI_OPEN_MODE__VIEW_GRAPHS, true},
    {Orvapi_GUI_OPEN_MODE__INVALID, false},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.mode);
      Orvapi_graphical_document_t *document = open_document (c.mode, c.set);
      ASSERT_NE (document, nullptr);
      EXPECT_TRUE (eventually ([&] { return state_of (document) == ORVN_STATE_PAUSED; }));
      Orvapi_error_t run = document->run_simulation ();
      EXPECT_EQ (run.id (), 118);
      EXPECT_STREQ (run.description (), "Simulation can be run only in calculation mode");
      Orvapi_error_t pause = document->pause_simulation ();
      EXPECT_EQ (pause.id (), 118);
      EXPECT_STREQ (pause.description (), "Simulation can be paused only in calculation mode");
      // Nothing was sent: the document still pauses where it opened.
      EXPECT_EQ (state_of (document), ORVN_STATE_PAUSED);
      Orvapi::orvn_free_document (document);
    }
}

TEST_F (main_window, a_document_whose_connection_or_manager_is_gone_reports_errors_and_frees_without_harm)
{
  launch ();
  Orvapi_graphical_document_t *after_disconnect = open_document (Orvapi_GUI_OPEN_MODE__CALCULATION);
  Orvapi_graphical_document_t *after_free = open_document (Orvapi_GUI_OPEN_MODE__CALCULATION);
  ASSERT_NE (after_disconnect, nullptr);
  ASSERT_NE (after_free, nullptr);
  manager->disconnect ();
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  bool closed = false;
  EXPECT_EQ (after_disconnect->state (&state).id (), 83);
  EXPECT_EQ (after_disconnect->is_document_closed (&closed).id (), 83);
  EXPECT_EQ (after_disconnect->run_simulation ().id (), 83);
  Orvapi::orvn_free_document (after_disconnect);

  manager.free ();
  unsigned process = 0;
  EXPECT_EQ (after_free->state (&state).id (), 83);
  EXPECT_EQ (after_free->ask_to_close ().id (), 83);
  EXPECT_EQ (after_free->process_identifier (&process).id (), 83);
  EXPECT_EQ (state, ORVN_STATE_INVALID);
  Orvapi::orvn_free_document (after_free);
}

TEST_F (main_window, a_document_launch_checks_model_then_dispatcher_then_main_window)
{
  Orvapi_start_params_t no_model ("");
  Orvapi_start_params_t model (example ("black_oil.data").c_str ());
  Orvapi_graphical_document_t *document = nullptr;
  // Not connected at all.
  EXPECT_EQ (manager->launch_graphical_document (no_model, document).id (), 75);
  EXPECT_EQ (manager->launch_graphical_document (model, document).id (), 70);
  // An own dispatcher without a main window.
  ASSERT_TRUE (manager->create_local_dispatcher__force_ports (STAND_IN_CONSOLE_PATH, nullptr, 0).ok ());
  EXPECT_EQ (manager->launch_graphical_document (no_model, document).id (), 75);
  EXPECT_EQ (manager->launch_graphical_document (model, document).id (), 71);
  EXPECT_EQ (document, nullptr);
}

TEST_F (main_window, a_refused_launch_leaves_no_window_and_a_second_launch_works)
{
  struct
  {
    const char *fault;
    const char *path;
    int code;
    // Whether the client stays connected to the window's dispatcher.
    bool connected;
  } const cases[] = {
    {"refuse_version_check", STAND_IN_GUI_PATH, 62, true},
    // Ends before it registers: no need to wait for the time-out.
    {"exit_before_register", STAND_IN_GUI_PATH, 118, true},
    {"", "/no/such/folder/Orvane", 74, false},
  };
  for (const auto &c : cases)
    {
      SCOPED_TRACE (c.fault);
      scoped_environment fault ("ORVANE_STAND_IN_FAULT", c.fault);
      unsigned process = 0;
      Orvapi_error_t launched = manager->launch_orvn_main_window (c.path, &process);
      EXPECT_EQ (launched.id (), c.code) << launched.description ();
      EXPECT_EQ (process, 0u);
      EXPECT_FALSE (manager->is_connected_to_main_window ());
      EXPECT_TRUE (child_processes ().empty ());
      EXPECT_EQ (manager->is_connected (), c.connected ? 1 : 0);
      EXPECT_EQ (manager->is_local_dispatcher (), c.connected);
      EXPECT_EQ (thread_count_named ("Dispatcher"), c.connected ? 1 : 0);
      Orvapi_start_params_t model (example ("black_oil.data").c_str ());
      Orvapi_graphical_document_t *document = nullptr;
      EXPECT_EQ (manager->launch_graphical_document (model, document).id (), c.connected ? 71 : 70);
    }
  Orvapi_error_t missing = manager->launch_orvn_main_window (nullptr, nullptr);
  EXPECT_EQ (missing.id (), 74);

  // Again, and once more: each launch ends the window before it.
  launch ();
  const unsigned first = window;
  launch ();
  EXPECT_NE (window, first);
  EXPECT_FALSE (process_group_alive (static_cast<int> (first)));
  EXPECT_EQ (thread_count_named ("Dispatcher"), 1);
  Orvapi_graphical_document_t *document = open_document (Orvapi_GUI_OPEN_MODE__CALCULATION);
  ASSERT_NE (document, nullptr);
  EXPECT_TRUE (eventually ([&] { return state_of (document) == ORVN_STATE_PAUSED; }));
  Orvapi::orvn_free_document (document);
  manager.free ();
  EXPECT_FALSE (process_group_alive (static_cast<int> (window)));
}

}
