#pragma once

// Guards of the client tests that must not hang or leak: a manager freed
// under a watchdog, an environment entry for the stand-ins a test starts,
// waits bounded in time, and the time a call took. Only Orvapi.h, POSIX,
// standard C++ and gtest.

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "Orvapi.h"

namespace client_test
{

// A manager made with the library's entry points, freed at the end (on
// another thread, under a watchdog of 60 s).
struct manager_holder
{
  Orvapi_manager_t *manager = nullptr;

  manager_holder () { EXPECT_TRUE (Orvapi::orvn_create_manager (&manager).ok ()); }
  manager_holder (const manager_holder &) = delete;
  manager_holder &operator= (const manager_holder &) = delete;
  ~manager_holder () { free (); }

  Orvapi_manager_t *operator->() const { return manager; }

  void free ()
  {
    if (!manager)
      return;
    auto freed = std::async (std::launch::async, [m = manager] { Orvapi::orvn_free_manager (m); });
    manager = nullptr;
    if (freed.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
      {
        ADD_FAILURE () << "freeing the manager did not end";
        std::abort ();
      }
  }
};

// Sets an environment entry for the stand-ins this test starts, and takes it
// away again.
class scoped_environment
{
public:
  scoped_environment (const char *name_, const char *value) : name (name_) { setenv (name, value, 1); }
  scoped_environment (const scoped_environment &) = delete;
  scoped_environment &operator= (const scoped_environment &) = delete;
  ~scoped_environment () { unsetenv (name); }

private:
  const char *name;
};

// Runs `wait` on another thread and gives its result once it has ended, or
// aborts the test program when it has not ended after `limit`.
inline Orvapi_error_t bounded (std::function<Orvapi_error_t ()> wait,
                               std::chrono::seconds limit = std::chrono::seconds (20))
{
  auto waiting = std::async (std::launch::async, std::move (wait));
  if (waiting.wait_for (limit) != std::future_status::ready)
    {
      ADD_FAILURE () << "the wait did not end";
      std::abort ();
    }
  return waiting.get ();
}

// How long `call` took, in milliseconds.
template <class Call>
int64_t milliseconds_of (Call call)
{
  const auto start = std::chrono::steady_clock::now ();
  call ();
  return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now () - start).count ();
}

}
