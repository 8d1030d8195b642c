#pragma once

// Small helpers of the client tests: example models, dates as text, polling
// with a limit, and the thread and descriptor counts of the test process.
// Only Orvapi.h, POSIX and standard C++.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Orvapi.h"
#include "support/temp_folder.h"

namespace client_test
{

// A fresh copy of an example model (examples/<name>) in a folder of its
// own, so that the job's results land there and not in the source tree. The
// copies go when the test program ends.
inline std::string example (const char *name)
{
  static temp_folder copies;
  static int serial = 0;
  const std::string folder = copies / std::to_string (serial++);
  std::filesystem::create_directory (folder);
  const std::string path = folder + "/" + name;
  std::filesystem::copy_file (std::string (STAND_IN_EXAMPLES) + "/" + name, path);
  return path;
}

inline std::string text_of (const Orvapi_time_moment_t &moment)
{
  char text[64];
  std::snprintf (text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", moment.get_year (), int (moment.get_month ()),
                 moment.get_day (), moment.get_hour (), moment.get_minute (), moment.get_second ());
  return text;
}

// Calls `done` until it holds or `limit_ms` passes; whether it held.
template <class Check>
bool eventually (Check done, int limit_ms = 20000)
{
  auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (limit_ms);
  while (!done ())
    {
      if (std::chrono::steady_clock::now () > until)
        return false;
      usleep (2000);
    }
  return true;
}

// Entries of a folder such as /proc/self/task or /proc/self/fd.
inline int count_entries (const char *folder)
{
  int count = 0;
  if (DIR *dir = opendir (folder))
    {
      while (dirent *entry = readdir (dir))
        if (entry->d_name[0] != '.')
          count++;
      closedir (dir);
    }
  return count;
}

// ThreadSanitizer starts a helper thread of its own once the program has
// made its first thread: one made and joined before the first count keeps
// it out of any difference between two counts.
inline int thread_count ()
{
  static const bool helpers_started = [] {
    std::thread ([] {}).join ();
    return true;
  }();
  (void) helpers_started; // only its one-time start matters
  return count_entries ("/proc/self/task");
}

// Threads of this process whose name starts with `prefix`.
inline int thread_count_named (const std::string &prefix)
{
  int count = 0;
  if (DIR *dir = opendir ("/proc/self/task"))
    {
      while (dirent *entry = readdir (dir))
        {
          if (entry->d_name[0] == '.')
            continue;
          // A thread that ends meanwhile fails the read (ESRCH), which a
          // stream would throw for: read with stdio, and it is not counted.
          char name[64] = {};
          std::FILE *comm = std::fopen ((std::string ("/proc/self/task/") + entry->d_name + "/comm").c_str (), "r");
          if (!comm)
            continue;
          const bool read = std::fgets (name, sizeof name, comm) != nullptr;
          std::fclose (comm);
          if (read && std::string (name).rfind (prefix, 0) == 0)
            count++;
        }
      closedir (dir);
    }
  return count;
}
// The descriptor that reads the folder is counted too, every time.
inline int descriptor_count () { return count_entries ("/proc/self/fd"); }

}
