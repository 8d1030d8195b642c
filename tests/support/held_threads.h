#pragma once

// Threads that each run one call and that the test can hold where they are,
// as threads the scheduler leaves without a turn: a signal interrupts one,
// and its handler keeps it until the test releases them all. A thread held
// in a wait misses nothing that is signalled meanwhile, but looks again only
// once released, however much has changed by then. Only POSIX and standard
// C++.
//
// The hold is process-wide (SIGUSR1 and its handler): one held_threads at a
// time per process.

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <list>
#include <string>
#include <thread>

namespace client_test
{

class held_threads
{
public:
  held_threads ()
  {
    released ().store (false);
    (void) held ();
    struct sigaction action
    {
    };
    action.sa_handler = &held_threads::stay;
    sigemptyset (&action.sa_mask);
    sigaction (SIGUSR1, &action, &earlier);
  }
  held_threads (const held_threads &) = delete;
  held_threads &operator= (const held_threads &) = delete;
  ~held_threads ()
  {
    release ();
    for (one_t &one : threads)
      if (one.thread.joinable ())
        one.thread.join ();
    sigaction (SIGUSR1, &earlier, nullptr);
  }

  // One thread and its call.
  class one_t
  {
  public:
    // Whether the thread sleeps (in a wait) now, after it has begun its call.
    bool sleeping () const
    {
      const int id = thread_id.load ();
      if (id <= 0)
        return false;
      std::ifstream stat ("/proc/self/task/" + std::to_string (id) + "/stat");
      const std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char> ());
      const size_t name_end = text.rfind (')');
      return name_end != std::string::npos && text.compare (name_end + 1, 3, " S ") == 0;
    }

    // Holds the thread wherever it is; true once it is held (within 5 s).
    bool hold ()
    {
      const int before = held ().load ();
      pthread_kill (thread.native_handle (), SIGUSR1);
      const auto limit = std::chrono::steady_clock::now () + std::chrono::seconds (5);
      while (held ().load () == before)
        {
          if (std::chrono::steady_clock::now () > limit)
            return false;
          std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
      return true;
    }

    // Whether the call has returned within `limit`.
    bool ended_within (std::chrono::milliseconds limit)
    {
      return outcome.wait_for (limit) == std::future_status::ready;
    }
    int result () { return outcome.get (); }

  private:
    friend class held_threads;
    std::thread thread;
    std::future<int> outcome;
    std::atomic<int> thread_id {0};
  };

  // Starts `call` on a thread of its own.
  one_t &start (std::function<int ()> call)
  {
    one_t &one = threads.emplace_back ();
    std::packaged_task<int ()> task ([&one, call = std::move (call)] {
      one.thread_id.store (static_cast<int> (syscall (SYS_gettid)));
      return call ();
    });
    one.outcome = task.get_future ();
    one.thread = std::thread (std::move (task));
    return one;
  }

  // Lets every held thread go on.
  void release () { released ().store (true); }

private:
  std::list<one_t> threads;
  struct sigaction earlier
  {
  };

  static std::atomic<bool> &released ()
  {
    static std::atomic<bool> flag {false};
    return flag;
  }
  static std::atomic<int> &held ()
  {
    static std::atomic<int> count {0};
    return count;
  }
  // The handler: stays until released (lock-free atomics and nanosleep
  // only).
  static void stay (int)
  {
    held ().fetch_add (1);
    const timespec pause {0, 1000000};
    while (!released ().load ())
      nanosleep (&pause, nullptr);
  }
};

}
