#pragma once

// This process's resident memory as /proc/self/status tells it, for tests
// that bound what a hostile answer may cost. Header only; no gtest.

#include <cstdint>
#include <fstream>
#include <string>

namespace peak_memory
{

// A figure of /proc/<process>/status in kB ("VmRSS:", "VmHWM:"), of this
// process by default; -1 when absent.
inline int64_t kb (const std::string &field, const std::string &process = "self")
{
  std::ifstream status ("/proc/" + process + "/status");
  for (std::string line; std::getline (status, line);)
    if (line.rfind (field, 0) == 0)
      return std::stoll (line.substr (field.size ()));
  return -1;
}

// A process's resident memory (VmRSS) in MiB; 0 when it cannot be read.
inline double resident_mib (int process)
{
  const int64_t resident_kb = kb ("VmRSS:", std::to_string (process));
  return resident_kb > 0 ? double (resident_kb) / 1024 : 0;
}

// The peak memory figure (VmHWM) of the process starts again from the
// current one.
inline void reset (const std::string &process = "self")
{
  std::ofstream ("/proc/" + process + "/clear_refs") << "5";
}

// ThreadSanitizer keeps about four bytes of shadow for every byte the
// program touches, so there a memory figure shows five times as large.
#if defined(__SANITIZE_THREAD__)
constexpr int64_t sanitizer_factor = 5;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int64_t sanitizer_factor = 5;
#else
constexpr int64_t sanitizer_factor = 1;
#endif
#else
constexpr int64_t sanitizer_factor = 1;
#endif

// Runs `step` and gives how far the peak memory rose above the resident
// memory before it, in MB.
template <class Step>
int64_t growth_mb (Step &&step)
{
  const int64_t before_kb = kb ("VmRSS:");
  reset ();
  step ();
  return (kb ("VmHWM:") - before_kb) / 1024;
}

}
