#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "storage/separate_files_data_store.h"
#include "tests/support/temp_folder.h"

extern char **environ;

namespace
{
data_store_key_t key_of (int i)
{
  return { "keys/" + std::to_string (i), data_store_key_data };
}

std::string blob_of (std::size_t size)
{
  std::string blob (size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    blob[i] = static_cast<char> (i * 13 % 251);
  return blob;
}

// Runs "cp -r source target" and waits for it.
bool copy_tree_with_cp (const std::string &source, const std::string &target)
{
  char *argv[] = { const_cast<char *> ("cp"), const_cast<char *> ("-r"),
                   const_cast<char *> (source.c_str ()),
                   const_cast<char *> (target.c_str ()), nullptr };
  pid_t pid = -1;
  if (posix_spawnp (&pid, "cp", nullptr, nullptr, argv, environ) != 0)
    return false;
  int status = 0;
  return ::waitpid (pid, &status, 0) == pid && WIFEXITED (status)
         && WEXITSTATUS (status) == 0;
}
}

// One small blob written outside a transaction: a new file flushed to disk
// and renamed over the old one. Argument: the store kind.
static void small_key_write (benchmark::State &state)
{
  temp_folder folder;
  separate_files_data_store store (
    project_data_store_info (static_cast<int> (state.range (0))), folder.root);
  const std::string blob = blob_of (256);
  int i = 0;
  for (auto _ : state)
    if (!store.write (key_of (i++ % 100), blob.data (), blob.size ()).ok ())
      state.SkipWithError ("write failed");
}
BENCHMARK (small_key_write)
  ->Arg (0)
  ->Arg (2)
  ->UseRealTime ()
  ->Unit (benchmark::kMicrosecond);

static void small_key_read (benchmark::State &state)
{
  temp_folder folder;
  separate_files_data_store store (
    project_data_store_info (static_cast<int> (state.range (0))), folder.root);
  const std::string blob = blob_of (256);
  for (int i = 0; i < 100; ++i)
    store.write (key_of (i), blob.data (), blob.size ());
  int i = 0;
  for (auto _ : state)
    {
      std::unique_ptr<std::uint8_t[]> data;
      std::uint64_t size = 0;
      if (!store.read_all (key_of (i++ % 100), data, size).ok ())
        state.SkipWithError ("read failed");
      benchmark::DoNotOptimize (data.get ());
    }
}
BENCHMARK (small_key_read)->Arg (0)->Arg (2)->Unit (benchmark::kMicrosecond);

// The commit of one transaction that rewrites N small keys of a plain
// store (the writes themselves are not timed). Must grow linearly in N.
static void commit_keys (benchmark::State &state)
{
  temp_folder folder;
  separate_files_data_store store (project_data_store_info (0), folder.root);
  const std::string blob = blob_of (100);
  const int keys = static_cast<int> (state.range (0));
  for (auto _ : state)
    {
      state.PauseTiming ();
      store.begin_transaction ();
      for (int i = 0; i < keys; ++i)
        store.write (key_of (i), blob.data (), blob.size ());
      state.ResumeTiming ();
      if (!store.commit ().ok ())
        state.SkipWithError ("commit failed");
    }
  state.SetItemsProcessed (state.iterations () * keys);
  state.SetComplexityN (keys);
}
BENCHMARK (commit_keys)
  ->Arg (100)
  ->Arg (1000)
  ->Arg (10000)
  ->UseRealTime ()
  ->Unit (benchmark::kMillisecond)
  ->Complexity (benchmark::oN);

namespace
{
constexpr int copied_keys = 64;
constexpr std::size_t copied_bytes = 256 * 1024;

void fill_source (separate_files_data_store &source)
{
  const std::string blob = blob_of (copied_bytes);
  for (int i = 0; i < copied_keys; ++i)
    source.write (key_of (i), blob.data (), blob.size ());
}
}

// Every key of one store copied into another. Arguments: source kind,
// target kind, and 1 to copy inside one transaction. Equal kinds copy the
// files directly, different kinds decode and encode each blob. Outside a
// transaction every copy is flushed to disk on its own; a transaction
// flushes once, at its commit.
static void copy_from_store (benchmark::State &state)
{
  temp_folder folder;
  separate_files_data_store source (
    project_data_store_info (static_cast<int> (state.range (0)), "source"),
    folder.root);
  fill_source (source);
  separate_files_data_store target (
    project_data_store_info (static_cast<int> (state.range (1)), "target"),
    folder.root);
  const bool in_transaction = state.range (2) != 0;
  for (auto _ : state)
    {
      if (in_transaction)
        target.begin_transaction ();
      for (int i = 0; i < copied_keys; ++i)
        if (!target.copy_from (key_of (i), key_of (i), source).ok ())
          state.SkipWithError ("copy failed");
      if (in_transaction && !target.commit ().ok ())
        state.SkipWithError ("commit failed");
    }
  state.SetBytesProcessed (state.iterations () * copied_keys
                           * static_cast<std::int64_t> (copied_bytes));
}
BENCHMARK (copy_from_store)
  ->Args ({ 0, 0, 0 })
  ->Args ({ 0, 0, 1 })
  ->Args ({ 2, 2, 0 })
  ->Args ({ 2, 2, 1 })
  ->Args ({ 0, 2, 1 })
  ->UseRealTime ()
  ->Unit (benchmark::kMillisecond);

// The same folder copied by cp -r, for comparison.
static void copy_with_cp (benchmark::State &state)
{
  temp_folder folder;
  separate_files_data_store source (project_data_store_info (0, "source"),
                                    folder.root);
  fill_source (source);
  int round = 0;
  for (auto _ : state)
    if (!copy_tree_with_cp (folder.root + "/source",
                            folder.root + "/copy" + std::to_string (round++)))
      state.SkipWithError ("cp failed");
  state.SetBytesProcessed (state.iterations () * copied_keys
                           * static_cast<std::int64_t> (copied_bytes));
}
BENCHMARK (copy_with_cp)->UseRealTime ()->Unit (benchmark::kMillisecond);
