#pragma once

// What the threads of a few processes did over a stretch of time: system
// calls, context switches and page faults, summed over every thread of this
// process and of its child processes (the stand-in jobs the dispatcher
// started). A machine's load does not blur these counts the way it blurs
// timings.
//
//   system calls:     one counter per thread on the raw_syscalls:sys_enter
//                     tracepoint (perf_event_open); needs tracefs mounted
//                     (/sys/kernel/tracing or /sys/kernel/debug/tracing) and
//                     the right to trace (root, or perf_event_paranoid <= 1):
//                     without them `syscalls` stays -1, and
//                     syscall_counting_problem says which is missing;
//   context switches: voluntary + involuntary, from /proc/<pid>/task/<tid>/
//                     status;
//   page faults:      minor + major, from /proc/<pid>/stat (the whole
//                     process, ended threads included).
//
// Threads that start after `start` are not counted; threads that end before
// `stop` count up to their end only for page faults. The counting thread's
// own reads (a few dozen system calls per stretch) are counted too: measure
// stretches of many calls. Header-only, for bench programs; one thread at a
// time.

#include <dirent.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench_support
{

struct thread_activity_t
{
  // -1: not counted (no tracepoint access).
  int64_t syscalls = -1;
  int64_t context_switches = 0;
  int64_t page_faults = 0;

  // The same two counts by thread, named "<program>/<thread>" (threads of
  // one name summed), for a profile of where they go.
  struct share_t
  {
    int64_t syscalls = 0;
    int64_t context_switches = 0;
  };
  std::map<std::string, share_t> by_thread;

  // Per call of `calls`; -1 for what was not counted.
  double syscalls_per (int64_t calls) const
  {
    return syscalls < 0 || calls <= 0 ? -1 : static_cast<double> (syscalls) / static_cast<double> (calls);
  }
  double switches_per (int64_t calls) const
  {
    return calls <= 0 ? 0 : static_cast<double> (context_switches) / static_cast<double> (calls);
  }
  double page_faults_per (int64_t calls) const
  {
    return calls <= 0 ? 0 : static_cast<double> (page_faults) / static_cast<double> (calls);
  }
};

namespace activity_detail
{

inline std::vector<std::string> entries_of (const std::string &folder)
{
  std::vector<std::string> names;
  if (DIR *listing = opendir (folder.c_str ()))
    {
      while (dirent *entry = readdir (listing))
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
          names.push_back (entry->d_name);
      closedir (listing);
    }
  return names;
}

// The fields of /proc/<process>/stat after the program's name: [0] is field
// 3 (the state), [1] the parent, [7] and [9] the minor and major faults,
// [11] and [12] the user and system time in clock ticks. Empty when the
// process is gone.
inline std::vector<std::string> stat_fields_of (const std::string &process)
{
  std::ifstream stat ("/proc/" + process + "/stat");
  std::string line;
  std::getline (stat, line);
  std::vector<std::string> values;
  size_t close = line.rfind (')');
  if (close == std::string::npos)
    return values;
  std::istringstream fields (line.substr (close + 2));
  for (std::string value; fields >> value;)
    values.push_back (value);
  return values;
}

inline int64_t stat_number (const std::vector<std::string> &fields, size_t index)
{
  return index < fields.size () ? std::atoll (fields[index].c_str ()) : 0;
}

// This process and its children.
inline std::vector<pid_t> own_processes ()
{
  const pid_t self = getpid ();
  std::vector<pid_t> processes {self};
  for (const std::string &name : entries_of ("/proc"))
    if (stat_number (stat_fields_of (name), 1) == self)
      processes.push_back (static_cast<pid_t> (std::atol (name.c_str ())));
  return processes;
}

inline std::vector<pid_t> threads_of (pid_t process)
{
  std::vector<pid_t> threads;
  for (const std::string &name : entries_of ("/proc/" + std::to_string (process) + "/task"))
    threads.push_back (static_cast<pid_t> (std::atol (name.c_str ())));
  return threads;
}

// "<program>/<thread>" as /proc names them.
inline std::string name_of (pid_t process, pid_t thread)
{
  auto read_name = [] (const std::string &path) {
    std::ifstream file (path);
    std::string name;
    std::getline (file, name);
    return name;
  };
  const std::string folder = "/proc/" + std::to_string (process);
  return read_name (folder + "/comm") + "/" + read_name (folder + "/task/" + std::to_string (thread) + "/comm");
}

inline int64_t switches_of (pid_t process, pid_t thread)
{
  std::ifstream status ("/proc/" + std::to_string (process) + "/task/" + std::to_string (thread) + "/status");
  int64_t total = 0;
  std::string line;
  while (std::getline (status, line))
    if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
      total += std::atoll (line.substr (line.find (':') + 1).c_str ());
  return total;
}

// Minor + major faults of the whole process.
inline int64_t page_faults_of (pid_t process)
{
  const std::vector<std::string> fields = stat_fields_of (std::to_string (process));
  return stat_number (fields, 7) + stat_number (fields, 9);
}

// Time the live threads of the process have run, in nanoseconds (the
// first field of each thread's schedstat: finer than the clock ticks of
// stat).
inline int64_t processor_ns_of (pid_t process)
{
  int64_t total = 0;
  const std::string folder = "/proc/" + std::to_string (process) + "/task/";
  for (const std::string &thread : entries_of (folder))
    {
      std::ifstream schedstat (folder + thread + "/schedstat");
      int64_t run_ns = 0;
      if (schedstat >> run_ns)
        total += run_ns;
    }
  return total;
}

// The tracepoint id of raw_syscalls:sys_enter, -1 without tracefs.
inline long sys_enter_tracepoint ()
{
  for (const char *root : {"/sys/kernel/tracing", "/sys/kernel/debug/tracing"})
    {
      std::ifstream id (std::string (root) + "/events/raw_syscalls/sys_enter/id");
      long value = -1;
      if (id >> value)
        return value;
    }
  return -1;
}

inline int open_syscall_counter (long tracepoint, pid_t thread)
{
  perf_event_attr attributes {};
  attributes.type = PERF_TYPE_TRACEPOINT;
  attributes.size = sizeof attributes;
  attributes.config = static_cast<uint64_t> (tracepoint);
  attributes.disabled = 0;
  return static_cast<int> (syscall (SYS_perf_event_open, &attributes, thread, -1, -1, PERF_FLAG_FD_CLOEXEC));
}

} // namespace activity_detail

class thread_activity_counter_t
{
public:
  thread_activity_counter_t () = default;
  thread_activity_counter_t (const thread_activity_counter_t &) = delete;
  thread_activity_counter_t &operator= (const thread_activity_counter_t &) = delete;
  ~thread_activity_counter_t () { close_counters (); }

  void start ()
  {
    using namespace activity_detail;
    close_counters ();
    threads.clear ();
    faults_before = 0;
    const long tracepoint = sys_enter_tracepoint ();
    counting_syscalls = tracepoint >= 0;
    processes = own_processes ();
    for (pid_t process : processes)
      {
        faults_before += page_faults_of (process);
        for (pid_t thread : threads_of (process))
          {
            thread_t watched {process, thread, name_of (process, thread), switches_of (process, thread), -1};
            if (counting_syscalls)
              {
                watched.counter = open_syscall_counter (tracepoint, thread);
                counting_syscalls = watched.counter >= 0;
              }
            threads.push_back (watched);
          }
      }
  }

  thread_activity_t stop ()
  {
    using namespace activity_detail;
    thread_activity_t taken;
    int64_t syscalls = 0;
    for (const thread_t &watched : threads)
      {
        uint64_t count = 0;
        thread_activity_t::share_t &share = taken.by_thread[watched.name];
        if (counting_syscalls && ::read (watched.counter, &count, sizeof count) == sizeof count)
          {
            syscalls += static_cast<int64_t> (count);
            share.syscalls += static_cast<int64_t> (count);
          }
        int64_t switches = switches_of (watched.process, watched.thread);
        if (switches >= watched.switches_before)
          {
            taken.context_switches += switches - watched.switches_before;
            share.context_switches += switches - watched.switches_before;
          }
      }
    int64_t faults = 0;
    for (pid_t process : processes)
      faults += page_faults_of (process);
    taken.page_faults = faults - faults_before;
    taken.syscalls = counting_syscalls ? syscalls : -1;
    close_counters ();
    return taken;
  }

private:
  struct thread_t
  {
    pid_t process;
    pid_t thread;
    std::string name;
    int64_t switches_before;
    int counter;
  };
  std::vector<pid_t> processes;
  std::vector<thread_t> threads;
  int64_t faults_before = 0;
  bool counting_syscalls = false;

  void close_counters ()
  {
    for (thread_t &watched : threads)
      if (watched.counter >= 0)
        {
          ::close (watched.counter);
          watched.counter = -1;
        }
  }
};

// Why system calls cannot be counted here, for a note beside the figures
// that stay unknown; empty when they can.
inline std::string syscall_counting_problem ()
{
  const long tracepoint = activity_detail::sys_enter_tracepoint ();
  if (tracepoint < 0)
    return "no raw_syscalls:sys_enter tracepoint: tracefs is not mounted (mount -t tracefs tracefs "
           "/sys/kernel/tracing)";
  const int counter = activity_detail::open_syscall_counter (tracepoint, 0);
  if (counter < 0)
    return std::string ("the kernel refuses to count them (perf_event_open: ") + std::strerror (errno)
           + "): run as root, or with kernel.perf_event_paranoid at most 1";
  ::close (counter);
  return std::string ();
}

// Prints the counts per call by thread (those with any), under `title`.
inline void print_activity_by_thread (const char *title, const thread_activity_t &activity, int64_t calls)
{
  std::fprintf (stderr, "%s, per call:\n", title);
  for (const auto &[name, share] : activity.by_thread)
    if (share.syscalls > 0 || share.context_switches > 0)
      std::fprintf (stderr, "  %-40s syscalls %6.2f  switches %6.2f\n", name.c_str (),
                    double (share.syscalls) / double (calls), double (share.context_switches) / double (calls));
}

// Runs `work` `calls` times between start and stop.
template <class Work>
thread_activity_t activity_of (int64_t calls, Work work)
{
  thread_activity_counter_t counter;
  counter.start ();
  for (int64_t i = 0; i < calls; ++i)
    work ();
  return counter.stop ();
}

} // namespace bench_support
