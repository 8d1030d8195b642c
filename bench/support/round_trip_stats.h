#pragma once

// Measuring helpers of the round-trip benchmarks: latency samples with
// percentiles, the process's CPU time and context switches (getrusage), and
// the CPU time of each thread by name (/proc/self/task). Header-only, for
// bench programs; not thread-safe (one measuring thread).

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bench_support
{

using bench_clock = std::chrono::steady_clock;

inline double microseconds_between (bench_clock::time_point from, bench_clock::time_point to)
{
  return std::chrono::duration<double, std::micro> (to - from).count ();
}

// Durations in microseconds.
class latency_samples_t
{
public:
  void add (double microseconds) { values.push_back (microseconds); }
  size_t count () const { return values.size (); }

  // The nearest-rank percentile (q from 0 to 100); 0 without samples.
  double percentile (double q) const
  {
    if (values.empty ())
      return 0;
    std::vector<double> sorted (values);
    std::sort (sorted.begin (), sorted.end ());
    size_t rank = static_cast<size_t> (q / 100.0 * static_cast<double> (sorted.size ()) + 0.5);
    rank = std::clamp<size_t> (rank, 1, sorted.size ());
    return sorted[rank - 1];
  }
  double median () const { return percentile (50); }

private:
  std::vector<double> values;
};

// The process's CPU time and context switches so far.
struct process_usage_t
{
  double cpu_us = 0;
  int64_t voluntary_switches = 0;
  int64_t involuntary_switches = 0;

  static process_usage_t now ()
  {
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    process_usage_t taken;
    taken.cpu_us = static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6
                   + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    taken.voluntary_switches = usage.ru_nvcsw;
    taken.involuntary_switches = usage.ru_nivcsw;
    return taken;
  }

  process_usage_t operator- (const process_usage_t &earlier) const
  {
    return {cpu_us - earlier.cpu_us, voluntary_switches - earlier.voluntary_switches,
            involuntary_switches - earlier.involuntary_switches};
  }
  process_usage_t operator+ (const process_usage_t &other) const
  {
    return {cpu_us + other.cpu_us, voluntary_switches + other.voluntary_switches,
            involuntary_switches + other.involuntary_switches};
  }
};

// Calls visit (folder) with the /proc folder of every live thread of this
// process.
template <class Visit>
inline void for_each_own_thread (Visit visit)
{
  DIR *tasks = opendir ("/proc/self/task");
  if (!tasks)
    return;
  while (dirent *entry = readdir (tasks))
    if (entry->d_name[0] != '.')
      visit (std::string ("/proc/self/task/") + entry->d_name);
  closedir (tasks);
}

// CPU time (user + system, in clock ticks) of every live thread of the
// process, summed by thread name.
inline std::map<std::string, int64_t> thread_cpu_ticks ()
{
  std::map<std::string, int64_t> ticks;
  for_each_own_thread ([&] (const std::string &folder) {
    std::ifstream stat (folder + "/stat");
    std::string line;
    std::getline (stat, line);
    size_t open = line.find ('(');
    size_t close = line.rfind (')');
    if (open == std::string::npos || close == std::string::npos)
      return;
    std::string name = line.substr (open + 1, close - open - 1);
    // Fields after the name: state is field 3; utime and stime are 14, 15.
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close + 2; i <= line.size (); ++i)
      {
        if (i == line.size () || line[i] == ' ')
          {
            fields.push_back (field);
            field.clear ();
          }
        else
          field += line[i];
      }
    if (fields.size () > 12)
      ticks[name] += std::stoll (fields[11]) + std::stoll (fields[12]);
  });
  return ticks;
}

// The processor time of this process's threads named `name` so far, in
// microseconds, from their schedstat (finer than the clock ticks of
// thread_cpu_ticks); 0 when there is none.
inline double thread_processor_us (const std::string &name)
{
  double total_us = 0;
  for_each_own_thread ([&] (const std::string &folder) {
    std::ifstream comm (folder + "/comm");
    std::string thread_name;
    std::getline (comm, thread_name);
    std::ifstream schedstat (folder + "/schedstat");
    int64_t run_ns = 0;
    if (thread_name == name && schedstat >> run_ns)
      total_us += double (run_ns) / 1000;
  });
  return total_us;
}

inline double clock_ticks_per_second ()
{
  return static_cast<double> (sysconf (_SC_CLK_TCK));
}

// The machine's load averages as /proc/loadavg gives them.
inline std::string load_average_text ()
{
  std::ifstream file ("/proc/loadavg");
  std::string line;
  std::getline (file, line);
  return line;
}

// The 1-minute load average, 0 when it cannot be read.
inline double load_average ()
{
  std::ifstream file ("/proc/loadavg");
  double one_minute = 0;
  if (!(file >> one_minute))
    return 0;
  return one_minute;
}

} // namespace bench_support
