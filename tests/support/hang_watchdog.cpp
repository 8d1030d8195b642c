// A watchdog in every test program: when one test (and with it one run of
// the program, as ctest runs them) lasts longer than
// ORVAPI_TEST_WATCHDOG_SECONDS (280 by default, just under the suite's
// 300 s time-out; 0 switches it off; a value that is no whole number from 0
// to 86400 is named on standard error and the default used), it prints the
// stack of every thread of the process to standard error and aborts, so
// that a test that hangs in CI says where it hangs. A program that runs all
// its tests in one process is timed test by test: a whole run may take
// longer (on a loaded machine it does).
//
// The stacks come from gdb when it is installed (attached to this process,
// "thread apply all bt"); otherwise, or when gdb fails, each thread is
// made to print its own stack from a signal handler (backtrace (3)), after
// a line with its name and the kernel function it waits in.
//
// Linked into each test program; starts with the program (a static object)
// on a thread of its own, which wakes once a second until the time of the
// test that runs is up. What runs before the first test (static objects,
// the test list) counts as the first test's.

#include <dirent.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/environment_setting.h"

namespace
{

constexpr int default_seconds = 280;
// A day: a longer value is a mistake.
constexpr int largest_seconds = 86400;
constexpr int gdb_limit_seconds = 60;
// The signal that makes a thread print its stack: one the tests do not use.
const int stack_signal = SIGRTMIN + 3;

std::atomic<bool> stack_printed {false};

int64_t steady_ms ()
{
  return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now ().time_since_epoch ())
    .count ();
}

// When the test that runs began (steady_ms); the program's start until the
// first test begins.
std::atomic<int64_t> test_started_ms {steady_ms ()};

class test_start_listener final : public testing::EmptyTestEventListener
{
  void OnTestStart (const testing::TestInfo &) override { test_started_ms.store (steady_ms ()); }
};

void write_text (const std::string &text)
{
  (void) !::write (STDERR_FILENO, text.data (), text.size ());
}

std::string first_line (const std::string &path)
{
  std::ifstream file (path);
  std::string line;
  std::getline (file, line);
  return line;
}

void print_own_stack (int)
{
  void *frames[64];
  int count = backtrace (frames, 64);
  backtrace_symbols_fd (frames, count, STDERR_FILENO);
  stack_printed.store (true);
}

std::vector<pid_t> thread_ids ()
{
  std::vector<pid_t> ids;
  if (DIR *tasks = opendir ("/proc/self/task"))
    {
      while (dirent *entry = readdir (tasks))
        if (entry->d_name[0] != '.')
          ids.push_back (static_cast<pid_t> (std::atoi (entry->d_name)));
      closedir (tasks);
    }
  return ids;
}

// Every thread but this one prints its stack, one after the other.
void print_stacks_from_signals ()
{
  struct sigaction action {};
  action.sa_handler = print_own_stack;
  sigemptyset (&action.sa_mask);
  sigaction (stack_signal, &action, nullptr);
  const pid_t self = static_cast<pid_t> (::syscall (SYS_gettid));
  for (pid_t id : thread_ids ())
    {
      if (id == self)
        continue;
      const std::string task = "/proc/self/task/" + std::to_string (id);
      write_text ("\nthread " + std::to_string (id) + " (" + first_line (task + "/comm") + "), waiting in "
                  + first_line (task + "/wchan") + ":\n");
      stack_printed.store (false);
      if (::syscall (SYS_tgkill, ::getpid (), id, stack_signal) != 0)
        continue;
      for (int waited_ms = 0; !stack_printed.load () && waited_ms < 2000; waited_ms += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

bool gdb_installed ()
{
  return ::access ("/usr/bin/gdb", X_OK) == 0;
}

// gdb attached to this process prints every thread's stack; false when it
// could not (not installed, not allowed, or too slow).
bool print_stacks_with_gdb ()
{
  if (!gdb_installed ())
    return false;
  // Where the kernel lets only ancestors trace a process, let gdb in.
  prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::string pid = std::to_string (::getpid ());
  const pid_t child = ::fork ();
  if (child < 0)
    return false;
  if (child == 0)
    {
      ::dup2 (STDERR_FILENO, STDOUT_FILENO);
      ::execl ("/usr/bin/gdb", "gdb", "-p", pid.c_str (), "-batch", "-nx", "-ex", "thread apply all bt", nullptr);
      ::_exit (127);
    }
  for (int waited_ms = 0; waited_ms < gdb_limit_seconds * 1000; waited_ms += 50)
    {
      int status = 0;
      if (::waitpid (child, &status, WNOHANG) == child)
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
      std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
  ::kill (child, SIGKILL);
  ::waitpid (child, nullptr, 0);
  return false;
}

// The setting, or the default with a line on standard error for a value
// that is not taken.
int watchdog_seconds ()
{
  const whole_number_reading_t reading
    = read_whole_number_setting ({"ORVAPI_TEST_WATCHDOG_SECONDS", 0, largest_seconds, default_seconds});
  if (!reading.problem.empty ())
    std::fprintf (stderr, "hang watchdog: %s\n", reading.problem.c_str ());
  return static_cast<int> (reading.value);
}

void watch (int seconds)
{
  while (steady_ms () - test_started_ms.load () < int64_t (seconds) * 1000)
    std::this_thread::sleep_for (std::chrono::seconds (1));
  write_text ("\n*** the test has run for " + std::to_string (seconds) + " s; the stacks of its threads follow ***\n");
  if (!print_stacks_with_gdb ())
    print_stacks_from_signals ();
  write_text ("*** aborting the hanging test ***\n");
  std::abort ();
}

struct hang_watchdog
{
  hang_watchdog ()
  {
    const int seconds = watchdog_seconds ();
    if (seconds <= 0)
      return;
    // The first backtrace loads what it needs; done here, not in a handler.
    void *frame[1];
    (void) backtrace (frame, 1);
    // The listeners own what they are given.
    testing::UnitTest::GetInstance ()->listeners ().Append (new test_start_listener);
    std::thread (watch, seconds).detach ();
  }
};

const hang_watchdog watchdog;

}
