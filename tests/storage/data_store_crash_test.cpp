#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <string>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/data_store_test_support.h"
#include "support/data_store_blob.h"

extern char **environ;

namespace
{
constexpr int rounds = 6;
constexpr int keys = 10;

std::string key_name (int k)
{
  return (k < 6 ? "transaction/" : "direct/") + std::to_string (k);
}

// Starts the writer with its standard output on a pipe; the pid, and the
// read end in `output`.
pid_t start_writer (const std::string &folder, int kind,
                    std::uint64_t first_generation, int &output)
{
  int pipe_ends[2];
  if (::pipe (pipe_ends) != 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init (&actions);
  posix_spawn_file_actions_adddup2 (&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose (&actions, pipe_ends[0]);
  const std::string kind_text = std::to_string (kind);
  const std::string first_text = std::to_string (first_generation);
  char *argv[] = { const_cast<char *> (DATA_STORE_WRITER_PATH),
                   const_cast<char *> (folder.c_str ()),
                   const_cast<char *> (kind_text.c_str ()),
                   const_cast<char *> (first_text.c_str ()), nullptr };
  pid_t pid = -1;
  if (posix_spawn (&pid, DATA_STORE_WRITER_PATH, &actions, nullptr, argv,
                   environ)
      != 0)
    pid = -1;
  posix_spawn_file_actions_destroy (&actions);
  ::close (pipe_ends[1]);
  output = pipe_ends[0];
  return pid;
}

// Whether the writer said it is ready within the time-out.
bool wait_ready (int output)
{
  pollfd ready = { output, POLLIN, 0 };
  char byte = 0;
  return ::poll (&ready, 1, 20000) == 1 && ::read (output, &byte, 1) == 1;
}
}

class data_store_crash_test : public ::testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P (kinds, data_store_crash_test,
                          ::testing::Values (0, 2), kind_name);

// The writer is killed at random moments while it writes and commits; after
// each kill the store opens and every key holds one whole blob, of the
// generation seen before or a later one, and no key that held a blob is
// lost.
TEST_P (data_store_crash_test, every_key_survives_a_kill_whole)
{
  // On a memory file system when there is one: flushing to disk is no
  // concern of a killed process, and without the disk's wait the writer
  // goes through many more writes and commits between the kills.
  std::error_code no_memory_folder;
  const bool in_memory
    = std::filesystem::is_directory ("/dev/shm", no_memory_folder)
      && ::access ("/dev/shm", W_OK) == 0;
  temp_folder folder (in_memory ? std::filesystem::path ("/dev/shm")
                                : std::filesystem::temp_directory_path ());
  ASSERT_FALSE (folder.root.empty ());
  const std::string store_folder = folder / "store";
  const unsigned seed = std::random_device () ();
  SCOPED_TRACE ("seed " + std::to_string (seed));
  std::mt19937 random (seed);
  std::uniform_int_distribution<int> delay_us (0, 150000);
  std::map<int, long long> seen;

  for (int round = 0; round < rounds; ++round)
    {
      SCOPED_TRACE ("round " + std::to_string (round));
      int output = -1;
      const pid_t writer = start_writer (
        store_folder, GetParam (),
        static_cast<std::uint64_t> (round + 1) * 1000000, output);
      ASSERT_GT (writer, 0);
      const bool ready = wait_ready (output);
      if (ready)
        std::this_thread::sleep_for (
          std::chrono::microseconds (delay_us (random)));
      ::kill (writer, SIGKILL);
      int status = 0;
      ::waitpid (writer, &status, 0);
      ::close (output);
      ASSERT_TRUE (ready);
      ASSERT_TRUE (WIFSIGNALED (status)) << "the writer stopped by itself";

      separate_files_data_store store (project_data_store_info (GetParam ()),
                                       store_folder);
      std::set<data_store_key_t> listed;
      ASSERT_TRUE (store.list_keys (listed).ok ());
      for (int k = 0; k < keys; ++k)
        {
          bool found = false;
          ASSERT_TRUE (store.exists (data_key (key_name (k)), found).ok ());
          if (!found)
            {
              EXPECT_EQ (seen.count (k), 0u) << "key " << k << " was lost";
              continue;
            }
          const long long generation
            = data_store_blob_generation (k, get (store, key_name (k)));
          ASSERT_GE (generation, 0) << "key " << k << " holds a broken blob";
          EXPECT_GE (generation, seen[k]) << "key " << k << " went back";
          seen[k] = generation;
        }
    }
}
