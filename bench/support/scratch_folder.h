#pragma once

// A fresh private folder for the files of a benchmark, removed with
// everything in it when the object goes. In /dev/shm when asked and it
// exists, so that the disk stays out of the timings; else in the system's
// temporary folder. `folder` stays empty when it cannot be made.
// Header-only, for bench programs.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace bench_support
{

class scratch_folder_t
{
public:
  explicit scratch_folder_t (bool in_memory = false)
  {
    std::error_code error;
    std::string pattern = in_memory && std::filesystem::is_directory ("/dev/shm", error)
                            ? std::string ("/dev/shm")
                            : std::filesystem::temp_directory_path ().string ();
    pattern += "/orvapi-bench-XXXXXX";
    if (::mkdtemp (pattern.data ()))
      folder = pattern;
  }
  scratch_folder_t (const scratch_folder_t &) = delete;
  scratch_folder_t &operator= (const scratch_folder_t &) = delete;
  ~scratch_folder_t ()
  {
    std::error_code ignored;
    if (!folder.empty ())
      std::filesystem::remove_all (folder, ignored);
  }

  std::string folder;
};

} // namespace bench_support
