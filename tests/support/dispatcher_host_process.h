#pragma once

// The dispatcher_host helper program (tests/support/dispatcher_host.cpp) as
// a child process of a client test. Only POSIX and gtest: usable from test
// programs that link nothing of the library but its shared form.
//
// The host is started with the environment of the test plus the given
// entries (jobs it starts inherit them, so faults of the stand-in are
// switched per host) and a private runtime folder for its local socket. It
// stops, ending its jobs, when shut_down closes its standard input or the
// object goes; kill_now ends it as a dispatcher that dies. Not thread-safe:
// one test thread drives it.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_processes.h"
#include "support/client_test_support.h"

extern char **environ;

namespace client_test
{

class dispatcher_host_process
{
public:
  enum class kind_t
  {
    tcp,
    local
  };

  // Starts the host; port / socket_name tell where it listens. A TCP host
  // listens on tcp_port when it is given, else on a free port.
  dispatcher_host_process (kind_t kind, const std::vector<std::string> &extra_environment = {}, int tcp_port = 0)
  {
    char pattern[] = "/tmp/orvapi-client-test-XXXXXX";
    if (!mkdtemp (pattern))
      {
        ADD_FAILURE () << "cannot make a temporary folder";
        return;
      }
    folder = pattern;
    const std::string runtime = folder + "/run";
    std::filesystem::create_directory (runtime);
    std::filesystem::permissions (runtime, std::filesystem::perms::owner_all);

    std::vector<std::string> environment;
    for (char **entry = environ; *entry; entry++)
      if (std::string (*entry).rfind ("XDG_RUNTIME_DIR=", 0) != 0)
        environment.push_back (*entry);
    environment.push_back ("XDG_RUNTIME_DIR=" + runtime);
    environment.insert (environment.end (), extra_environment.begin (), extra_environment.end ());
    const std::string mode = kind == kind_t::local ? "local"
                             : tcp_port > 0        ? "tcp:" + std::to_string (tcp_port)
                                                   : "tcp";
    start (mode.c_str (), environment);
  }
  dispatcher_host_process (const dispatcher_host_process &) = delete;
  dispatcher_host_process &operator= (const dispatcher_host_process &) = delete;
  ~dispatcher_host_process ()
  {
    shut_down ();
    std::error_code ignored;
    if (!folder.empty ())
      std::filesystem::remove_all (folder, ignored);
  }

  // Stops the dispatcher (its jobs end after their grace period) and waits
  // for the host to exit.
  void shut_down ()
  {
    if (input >= 0)
      close (input);
    input = -1;
    if (output >= 0)
      close (output);
    output = -1;
    if (pid > 0)
      {
        int status = 0;
        if (!eventually ([&] { return waitpid (pid, &status, WNOHANG) == pid; }, 30000))
          {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            ADD_FAILURE () << "the dispatcher host did not stop";
          }
        pid = -1;
      }
  }

  // Ends the host at once (SIGKILL), as a dispatcher whose process dies:
  // its connections close unannounced. Its jobs, which lose their
  // dispatcher, end on their own; they are waited for (and killed after
  // 30 s).
  void kill_now ()
  {
    if (pid <= 0)
      return;
    const std::vector<int> jobs = child_processes (pid);
    kill (pid, SIGKILL);
    int status = 0;
    waitpid (pid, &status, 0);
    pid = -1;
    shut_down ();
    for (int job : jobs)
      if (!eventually ([job] { return !process_running (job); }, 30000))
        {
          kill (job, SIGKILL);
          ADD_FAILURE () << "a job of the killed dispatcher host did not end";
        }
  }

  // The processes of the host's jobs (its children).
  std::vector<int> job_processes () const { return child_processes (pid); }

  int port = -1;
  std::string socket_name;
  std::string folder;

private:
  pid_t pid = -1;
  int input = -1;
  int output = -1;

  void start (const char *mode, const std::vector<std::string> &environment)
  {
    int to_host[2];
    int from_host[2];
    if (pipe2 (to_host, O_CLOEXEC) != 0 || pipe2 (from_host, O_CLOEXEC) != 0)
      {
        ADD_FAILURE () << "pipe2 failed";
        return;
      }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, to_host[0], 0);
    posix_spawn_file_actions_adddup2 (&actions, from_host[1], 1);
    const std::string log_path = folder + "/dispatcher.log";
    std::vector<char *> argv = {const_cast<char *> (DISPATCHER_HOST_PATH), const_cast<char *> (STAND_IN_CONSOLE_PATH),
                                const_cast<char *> (log_path.c_str ()), const_cast<char *> (mode), nullptr};
    std::vector<char *> envp;
    for (const std::string &entry : environment)
      envp.push_back (const_cast<char *> (entry.c_str ()));
    envp.push_back (nullptr);
    int spawned = posix_spawn (&pid, DISPATCHER_HOST_PATH, &actions, nullptr, argv.data (), envp.data ());
    posix_spawn_file_actions_destroy (&actions);
    close (to_host[0]);
    close (from_host[1]);
    input = to_host[1];
    output = from_host[0];
    if (spawned != 0)
      {
        pid = -1;
        ADD_FAILURE () << "cannot start the dispatcher host";
        return;
      }
    read_address ();
  }

  // The host's one line, within 30 s.
  void read_address ()
  {
    std::string line;
    char c = 0;
    while (line.find ('\n') == std::string::npos)
      {
        pollfd readable {output, POLLIN, 0};
        if (poll (&readable, 1, 30000) != 1 || read (output, &c, 1) != 1)
          {
            ADD_FAILURE () << "the dispatcher host gave no address: '" << line << "'";
            return;
          }
        line += c;
      }
    line.pop_back ();
    if (line.rfind ("tcp ", 0) == 0)
      port = std::stoi (line.substr (4));
    else if (line.rfind ("local ", 0) == 0)
      socket_name = line.substr (6);
    else
      ADD_FAILURE () << "unexpected line from the dispatcher host: " << line;
  }
};

}
