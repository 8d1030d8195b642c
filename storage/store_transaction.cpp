#include "storage/store_transaction.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/folder_listing.h"
#include "foundation/folder_removal.h"
#include "foundation/path_text.h"
#include "storage/reference_counter_files.h"
#include "storage/storage_status.h"
#include "storage/store_files.h"

namespace
{

// Attempts at a fresh temporary folder name before giving up on a place.
constexpr int temporary_folder_attempts = 100;

// Random numbers for temporary folder names, shared by every store.
std::uint64_t next_random_name_number ()
{
  static std::mutex guard;
  static std::mt19937 generator {std::random_device () ()};
  std::uniform_int_distribution<std::uint64_t> uniform;
  std::lock_guard<std::mutex> hold (guard);
  return uniform (generator);
}

bool is_empty_folder (const std::string &path)
{
  try
    {
      return folder_is_empty (path.c_str ());
    }
  catch (...)
    {
      return false;
    }
}

// Applies `step` to the pending entries in key order, taking out each one it
// has applied; the first failure stops and leaves the rest pending.
template <typename Pending, typename Step>
orvn_error_t apply_in_order (Pending &pending, Step step)
{
  while (!pending.empty ())
    {
      orvn_error_t status = step (*pending.begin ());
      if (!status.ok ())
        return status;
      pending.erase (pending.begin ());
    }
  return orvn_error_t ();
}

// The key's file and its one counter file, if it has one.
orvn_error_t counted_key (const std::string &store_folder, const data_store_key_t &key,
                          reference_counter_index &counters, std::string &path,
                          std::optional<reference_counter_t> &counter)
{
  orvn_error_t status = store_key_path (store_folder, key, path);
  if (!status.ok ())
    return status;
  return counters.read_reference_counter (path, counter);
}

}

std::string transaction_folder_name (const std::string &store_folder, bool beside)
{
  std::string base = store_folder;
  if (beside)
    drop_trailing_slash (base);
  else
    base = with_trailing_slash (base) + "folder";
  return fmt::format ("{}.{:x}.tmp", base, next_random_name_number ());
}

orvn_error_t create_transaction_folder (const std::string &store_folder, std::string &created)
{
  std::string name;
  for (const bool beside : {true, false})
    {
      for (int attempt = 0; attempt < temporary_folder_attempts; ++attempt)
        {
          name = transaction_folder_name (store_folder, beside);
          std::string parent;
          folder_part (name, parent);
          create_folders (parent.c_str (), true);
          const int error = make_private_folder (name);
          if (error == EEXIST)
            continue;
          if (error != 0)
            break;
          if (beside && !on_same_file_system (name, store_folder))
            {
              remove_empty_folder (name);
              break;
            }
          created = name;
          return orvn_error_t ();
        }
    }
  return storage_failure_printf ("Cannot create temporary folder %s", name.c_str ());
}

store_transaction::store_transaction (std::string store_folder_, std::string temporary_folder_)
  : store_folder (std::move (store_folder_)), temporary (std::move (temporary_folder_)),
    owner_thread (std::this_thread::get_id ())
{
}

orvn_error_t store_transaction::commit ()
{
  // One flush of the file system puts every written file on disk before
  // the first rename, and one more the renamed, counted and deleted
  // entries: far cheaper than a flush per file, and the commit stays linear
  // in its keys.
  if (!written.empty () && flush_file_system (temporary) != 0)
    return storage_failure_printf ("Cannot write to file %s", temporary.c_str ());
  reference_counter_index counters;
  orvn_error_t status = commit_written (counters);
  if (status.ok ())
    status = commit_increments (counters);
  if (status.ok ())
    status = commit_removals (counters);
  if (status.ok ())
    status = prune_folders ();
  if (!status.ok ())
    return status;
  flush_file_system (store_folder);
  return remove_folder_tree (temporary, false);
}

orvn_error_t store_transaction::discard ()
{
  return remove_folder_tree (temporary, false);
}

// A rewritten key starts again with one reference.
orvn_error_t store_transaction::commit_written (reference_counter_index &counters)
{
  return apply_in_order (written, [&] (const data_store_key_t &key) {
    std::string path;
    std::optional<reference_counter_t> counter;
    orvn_error_t status = counted_key (store_folder, key, counters, path, counter);
    if (!status.ok ())
      return status;
    if (counter && counters.remove_counter (path) != 0)
      return storage_failure ("Can not write data for key {}", key.name);
    return move_file (key);
  });
}

orvn_error_t store_transaction::commit_increments (reference_counter_index &counters)
{
  return apply_in_order (increments, [&] (const auto &entry) {
    const auto &[key, increment] = entry;
    std::string path;
    std::optional<reference_counter_t> counter;
    orvn_error_t status = counted_key (store_folder, key, counters, path, counter);
    if (!status.ok ())
      return status;
    const long long count = (counter ? counter->count : 1LL) + increment;
    if (count > INT_MAX || count < INT_MIN || counters.set_reference_counter (path, static_cast<int> (count)) != 0)
      return storage_failure ("Can not link data for key {}", key.name);
    return orvn_error_t ();
  });
}

// A key with more than one reference loses one; the last reference takes
// the file with it.
orvn_error_t store_transaction::commit_removals (reference_counter_index &counters)
{
  return apply_in_order (removed, [&] (const data_store_key_t &key) {
    std::string path;
    std::optional<reference_counter_t> counter;
    orvn_error_t status = counted_key (store_folder, key, counters, path, counter);
    if (!status.ok ())
      return status;
    if (counter)
      {
        if (counters.set_reference_counter (path, counter->count - 1) != 0)
          return storage_failure ("Can not remove data for key {}", key.name);
      }
    else if (is_plain_file (path))
      {
        if (remove_file (path.c_str ()) != 0)
          return storage_failure ("Cannot delete file {}", path);
        deleted.insert (key);
      }
    return orvn_error_t ();
  });
}

// Removes the folders that deleting keys has emptied, from each key's own
// folder upwards, never the store's folder or anything above it.
orvn_error_t store_transaction::prune_folders ()
{
  return apply_in_order (deleted, [&] (const data_store_key_t &key) {
    std::string relative = key.name;
    for (std::size_t slash = relative.rfind ('/'); slash != std::string::npos; slash = relative.rfind ('/'))
      {
        relative.resize (slash);
        const std::string folder = store_folder + "/" + relative;
        if (!is_empty_folder (folder))
          break;
        orvn_error_t status = remove_empty_folder (folder);
        if (!status.ok ())
          return status;
      }
    return orvn_error_t ();
  });
}

// The written file is renamed over the key's file in one step: the key
// holds its old blob or its new one, never neither.
orvn_error_t store_transaction::move_file (const data_store_key_t &key)
{
  const std::string source = temporary + "/" + key.name;
  const std::string target = store_folder + "/" + key.name;
  orvn_error_t status = create_folder_of_file (target);
  if (!status.ok ())
    return storage_failure_printf ("Cannot create folder for file %s, reason: %s", target.c_str (),
                                   status.message.c_str ());
  if (rename_file (source.c_str (), target.c_str ()) != 0)
    return storage_failure_printf ("Cannot rename %s to %s", source.c_str (), target.c_str ());
  return orvn_error_t ();
}
