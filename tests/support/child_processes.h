#pragma once

// What a client test looks at to tell that nothing it started is left: the
// child processes of the test process, whether a process group still has a
// member, and a process's command line, all read from /proc. Only POSIX and
// standard C++.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace client_test
{

// The fields of /proc/<pid>/stat after the name ("state ppid ..."); empty
// when it cannot be read (the process is gone).
inline std::string stat_after_name (const std::string &pid)
{
  // Read with plain calls: a process that ends while its file is read makes
  // the read fail (ESRCH), which a stream buffer iterator would throw.
  const int file = open (("/proc/" + pid + "/stat").c_str (), O_RDONLY | O_CLOEXEC);
  if (file < 0)
    return "";
  char buffer[1024];
  const ssize_t length = read (file, buffer, sizeof buffer);
  close (file);
  if (length <= 0)
    return "";
  const std::string text (buffer, static_cast<size_t> (length));
  // "pid (name) state ppid ...": the name may hold blanks and brackets.
  const size_t name_end = text.rfind (')');
  if (name_end == std::string::npos)
    return "";
  return text.substr (name_end + 1);
}

// The parent process id in /proc/<pid>/stat; -1 when it cannot be read
// (the process is gone).
inline int parent_of (const std::string &pid)
{
  std::istringstream rest (stat_after_name (pid));
  std::string state;
  int parent = -1;
  rest >> state >> parent;
  return parent;
}

// Whether the process still runs: it exists and is no zombie.
inline bool process_running (int pid)
{
  std::istringstream rest (stat_after_name (std::to_string (pid)));
  std::string state;
  rest >> state;
  return !state.empty () && state != "Z";
}

// The processes whose parent is `parent` (this process when not given),
// zombies included.
inline std::vector<int> child_processes (int parent = getpid ())
{
  std::vector<int> children;
  if (DIR *proc = opendir ("/proc"))
    {
      while (dirent *entry = readdir (proc))
        {
          const std::string name = entry->d_name;
          if (name.empty () || name.find_first_not_of ("0123456789") != std::string::npos)
            continue;
          if (parent_of (name) == parent)
            children.push_back (std::stoi (name));
        }
      closedir (proc);
    }
  return children;
}

// Whether every thread of the process has stopped (a stop signal has taken
// effect); false when the process is gone or a thread runs on.
inline bool process_stopped (int pid)
{
  const std::string process = std::to_string (pid);
  DIR *tasks = opendir (("/proc/" + process + "/task").c_str ());
  if (!tasks)
    return false;
  int stopped = 0;
  int running = 0;
  while (dirent *entry = readdir (tasks))
    {
      const std::string name = entry->d_name;
      if (name.empty () || name.find_first_not_of ("0123456789") != std::string::npos)
        continue;
      std::istringstream rest (stat_after_name (process + "/task/" + name));
      std::string state;
      rest >> state;
      ++(state == "T" || state == "t" ? stopped : running);
    }
  closedir (tasks);
  return stopped > 0 && running == 0;
}

// Stops the process (SIGSTOP) and waits, up to limit_ms, until the stop
// has taken effect on all its threads: until then a thread may still run,
// or finish the call it was in (a thread waiting to read, woken by the
// signal, first takes the bytes that came meanwhile). Whether it stopped.
inline bool stop_process (int pid, int limit_ms)
{
  if (kill (pid, SIGSTOP) != 0)
    return false;
  for (int waited_ms = 0; !process_stopped (pid); ++waited_ms)
    {
      if (waited_ms >= limit_ms)
        return false;
      usleep (1000);
    }
  return true;
}

// Whether any process is still in that process group (the launcher gives
// each child a group of its own, whose id is the child's process id).
inline bool process_group_alive (int group)
{
  return kill (-group, 0) == 0 || errno == EPERM;
}

// The arguments of a running process, the program first.
inline std::vector<std::string> command_line_of (int pid)
{
  std::ifstream file ("/proc/" + std::to_string (pid) + "/cmdline");
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline (file, argument, '\0'))
    arguments.push_back (argument);
  return arguments;
}

}
