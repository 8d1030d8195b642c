#pragma once

// An in-process dispatcher with the local queue manager as its engine, on
// its own thread, for tests that start real job processes. It listens on an
// ephemeral TCP port or on a local socket in a private runtime folder, logs
// into a temporary folder and stops (ending the jobs it started) when
// destroyed. Not thread-safe: one test thread drives it.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dispatcher/dispatcher_test_support.h"
#include "dispatcher/rmt_local_dispatcher_thread.h"
#include "dispatcher/rmt_local_queue_manager.h"

namespace dispatcher_test
{

// Sets an environment variable while the object lives, so that processes
// started meanwhile inherit it; the earlier value comes back afterwards.
class scoped_environment
{
public:
  scoped_environment (const char *name_, const std::string &value) : name (name_)
  {
    if (const char *saved = std::getenv (name))
      previous = saved;
    setenv (name, value.c_str (), 1);
  }
  scoped_environment (const scoped_environment &) = delete;
  scoped_environment &operator= (const scoped_environment &) = delete;
  ~scoped_environment ()
  {
    if (previous)
      setenv (name, previous->c_str (), 1);
    else
      unsetenv (name);
  }

private:
  const char *name;
  std::optional<std::string> previous;
};

class queue_dispatcher
{
public:
  // `executable` plays the simulator. With a grace period (>= 0) the
  // manager is made here so that it gets that period; otherwise the thread
  // makes its own.
  queue_dispatcher (loop_kind_t kind, const std::string &executable, int32_t gui_window_timeout = 10,
                    int32_t shutdown_grace_ms = -1)
  {
    register_event_groups ();
    log_path = folder / "dispatcher.log";
    rmt_manager_config_t config;
    config.port = 0;
    if (kind == loop_kind_t::local_socket)
      {
        std::string sockets = folder / "run";
        std::filesystem::create_directory (sockets);
        std::filesystem::permissions (sockets, std::filesystem::perms::owner_all);
        runtime_folder = std::make_unique<scoped_environment> ("XDG_RUNTIME_DIR", sockets);
        config.port = -1;
        config.second_address = make_local_pipe_name ();
        pipe_name = config.second_address;
      }
    if (shutdown_grace_ms < 0)
      thread = std::make_unique<rmt_local_dispatcher_thread> (&stop, executable, log_path, config,
                                                              gui_window_timeout);
    else
      thread = std::make_unique<rmt_local_dispatcher_thread> (
        &stop, executable, log_path, config, gui_window_timeout,
        [shutdown_grace_ms] (const rmt_local_engine_settings_t &settings) {
          auto engine = std::make_unique<rmt_local_queue_manager> (settings);
          engine->set_shutdown_grace_ms (shutdown_grace_ms);
          return engine;
        });
    rmt_error_t prepared = thread->prepare ();
    EXPECT_TRUE (prepared.ok ()) << prepared.description ();
    port = thread->listening_port ();
    EXPECT_EQ (thread->start (), 0);
  }
  queue_dispatcher (const queue_dispatcher &) = delete;
  queue_dispatcher &operator= (const queue_dispatcher &) = delete;
  ~queue_dispatcher () { shut_down (); }

  // Stops the thread and destroys the dispatcher with its manager.
  void shut_down ()
  {
    stop = 1;
    if (thread)
      thread->join (nullptr);
    thread.reset ();
  }

  // A client whose receives wait as long as it takes: what it waits for
  // comes after a process starts or ends, which a loaded machine does many
  // times slower. A hang ends with the test watchdog.
  std::unique_ptr<test_actor> connect ()
  {
    constexpr bool waits_are_limited = false;
    if (pipe_name.empty ())
      {
        auto transport = std::make_unique<tcp_transport_t> ();
        EXPECT_TRUE (transport->connect ("127.0.0.1", port).ok ());
        return std::make_unique<test_actor> (std::move (transport), waits_are_limited);
      }
    auto transport = std::make_unique<pipe_transport_t> ();
    EXPECT_TRUE (transport->connect (pipe_name).ok ());
    return std::make_unique<test_actor> (std::move (transport), waits_are_limited);
  }

  // A registered actor of that type.
  std::unique_ptr<test_actor> join (rmt_actor_type_t type)
  {
    auto actor = connect ();
    actor->join (type);
    return actor;
  }

  // The options the dispatcher gives the processes it starts.
  std::string dispatcher_options () const
  {
    if (pipe_name.empty ())
      return "--dispatcher-task-port=" + std::to_string (port) + " --dispatcher-ip=127.0.0.1";
    return "--dispatcher-task-port=-1 --dispatcher-ip=" + pipe_name;
  }

  std::string log () const { return file_text (log_path); }

  temp_folder folder;
  std::string log_path;
  int32_t port = -1;
  std::string pipe_name;

private:
  std::unique_ptr<scoped_environment> runtime_folder;
  rmt_stop_flag_t stop {0};
  std::unique_ptr<rmt_local_dispatcher_thread> thread;
};

}
