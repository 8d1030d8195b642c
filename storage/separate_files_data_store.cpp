#include "storage/separate_files_data_store.h"

#include <climits>
#include <mutex>
#include <new>
#include <random>
#include <string_view>

#include <fmt/format.h>

#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/folder_listing.h"
#include "foundation/folder_removal.h"
#include "foundation/path_text.h"
#include "foundation/platform/atomic_file_write.h"
#include "foundation/platform/unique_descriptor.h"
#include "storage/compressed_chunk_reader_file.h"
#include "storage/compressed_chunk_writer_file.h"
#include "storage/data_store_version.h"
#include "storage/reference_counter_files.h"
#include "storage/replacing_file_storage.h"
#include "storage/storage_status.h"
#include "storage/store_files.h"
#include "storage/vx_file_storage.h"
#include "storage/vx_locked_abstract_storage.h"
#include "storage/vx_packed_file_read_storage.h"
#include "storage/vx_packed_file_write_storage.h"

namespace
{
// Attempts at a fresh temporary folder name before giving up on a place.
constexpr int temporary_folder_attempts = 100;

std::string store_folder_of (const project_data_store_info &info,
                             const std::string &folder)
{
  std::string result = folder;
  if (info.kind >= 0 && info.kind < project_data_store_located
      && !info.path.empty ())
    result = normalize_path (folder + "/" + info.path);
  else if (info.kind == project_data_store_located)
    result = info.path;
  return result.empty () ? "." : result;
}

// Random numbers for temporary folder names, shared by every store.
std::uint64_t next_random_name_number ()
{
  static std::mutex guard;
  static std::mt19937 generator{ std::random_device () () };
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

// Writes a plain file, without replacing: the file of a key inside a
// transaction's own folder.
orvn_error_t write_plain_file (const std::string &path, const void *data,
                               std::uint64_t size)
{
  orvn_error_t status = create_folder_of_file (path);
  if (!status.ok ())
    return status;
  FILE *file = open_file_utf8 (path.c_str (), "wb");
  if (!file)
    return storage_failure_printf ("Cannot open file %s for writing",
                                   path.c_str ());
  const bool written = size == 0 || std::fwrite (data, size, 1, file) == 1;
  if (!close_file_checked (&file) || !written)
    return storage_failure_printf ("Cannot write to file %s", path.c_str ());
  return orvn_error_t ();
}

orvn_error_t copy_failure (const std::string &source, const std::string &target)
{
  return storage_failure_printf ("Couldn't copy file '%s' to '%s'",
                                 source.c_str (), target.c_str ());
}

// Copies a file over `target` so that the target is replaced in one step.
orvn_error_t copy_file_replacing (const std::string &source,
                                  const std::string &target)
{
  std::string temporary;
  unique_descriptor reserved (create_temporary_beside (target, temporary));
  if (reserved.fd < 0)
    return copy_failure (source, target);
  unique_descriptor::close_descriptor (reserved.fd);
  if (copy_file_chunked (source.c_str (), temporary.c_str (), false, nullptr,
                         nullptr)
        != 0
      || replace_with_file (temporary, target) != 0)
    {
      remove_file (temporary.c_str ());
      return copy_failure (source, target);
    }
  return orvn_error_t ();
}
}

separate_files_data_store::separate_files_data_store (
  const project_data_store_info &info, const std::string &folder)
  : version (data_store_version_current), store_info (info),
    store_folder (store_folder_of (info, folder))
{
}

separate_files_data_store::~separate_files_data_store ()
{
  // The transaction's temporary folder stays; its hold of the lock goes.
  if (transaction && transaction->owner == std::this_thread::get_id ())
    lock.unlock ();
}

bool separate_files_data_store::is_same_store (data_store &other)
{
  const auto *same_kind = dynamic_cast<separate_files_data_store *> (&other);
  return same_kind && store_info == same_kind->store_info
         && store_folder == same_kind->store_folder;
}

std::string separate_files_data_store::key_path (const data_store_key_t &key,
                                                 bool current)
{
  if (current)
    {
      std::lock_guard<std::mutex> hold (record_guard);
      if (transaction)
        return transaction->temporary_folder + "/" + key.name;
    }
  return store_folder + "/" + key.name;
}

std::string
separate_files_data_store::temporary_folder_name (bool beside) const
{
  std::string base = store_folder;
  if (beside)
    drop_trailing_slash (base);
  else
    base = with_trailing_slash (base) + "folder";
  return fmt::format ("{}.{:x}.tmp", base, next_random_name_number ());
}

orvn_error_t separate_files_data_store::main_path (const data_store_key_t &key,
                                                   std::string &path)
{
  if (!is_store_key_name (key.name)
      || passes_through_link (store_folder, key.name))
    return storage_failure ("Key {} does not name a file inside the store",
                            key.name);
  path = store_folder + "/" + key.name;
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::write_path (
  const data_store_key_t &key, std::string &path,
  std::string &transaction_folder)
{
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  std::lock_guard<std::mutex> hold (record_guard);
  transaction_folder.clear ();
  if (transaction)
    {
      transaction_folder = transaction->temporary_folder;
      path = transaction_folder + "/" + key.name;
    }
  return orvn_error_t ();
}

void separate_files_data_store::record_written (const data_store_key_t &key)
{
  std::lock_guard<std::mutex> hold (record_guard);
  if (transaction)
    transaction->written.insert (key);
}

bool separate_files_data_store::in_transaction ()
{
  std::lock_guard<std::mutex> hold (record_guard);
  return transaction.has_value ();
}

orvn_error_t separate_files_data_store::exists (const data_store_key_t &key,
                                                bool &found)
{
  found = false;
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  if (in_transaction ())
    found = is_plain_file (path);
  else
    {
      std::shared_lock<std::shared_mutex> hold (lock);
      found = is_plain_file (path);
    }
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::remove (const data_store_key_t &key)
{
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  std::shared_lock<std::shared_mutex> use (transaction_use);
  if (!is_plain_file (path))
    return orvn_error_t ();
  {
    std::lock_guard<std::mutex> hold (record_guard);
    if (transaction)
      {
        transaction->removed.insert (key);
        return orvn_error_t ();
      }
  }
  if (remove_file (path.c_str ()) != 0)
    return storage_failure_printf ("Cannot delete file %s", path.c_str ());
  return orvn_error_t ();
}

orvn_error_t
separate_files_data_store::add_reference (const data_store_key_t &key,
                                          int count)
{
  if (key.kind != data_store_key_resource)
    return storage_failure ("Can not increase reference counter for {}.",
                            key.name);
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  std::shared_lock<std::shared_mutex> use (transaction_use);
  std::lock_guard<std::mutex> hold (record_guard);
  if (transaction)
    transaction->increments[key] += count;
  return orvn_error_t ();
}

// Beside the store's folder first, on the same file system so that a commit
// can rename; inside it when that is not possible. A name that exists
// already is never taken over.
orvn_error_t
separate_files_data_store::create_temporary_folder (std::string &created) const
{
  std::string name;
  for (const bool beside : { true, false })
    {
      for (int attempt = 0; attempt < temporary_folder_attempts; ++attempt)
        {
          name = temporary_folder_name (beside);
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
  return storage_failure_printf ("Cannot create temporary folder %s",
                                 name.c_str ());
}

orvn_error_t separate_files_data_store::begin_transaction ()
{
  if (in_transaction ())
    return storage_failure ("Transaction already started");
  lock.lock ();
  std::unique_lock<std::shared_mutex> use (transaction_use);
  std::string folder;
  orvn_error_t status = create_temporary_folder (folder);
  if (!status.ok ())
    {
      use.unlock ();
      lock.unlock ();
      return status;
    }
  std::lock_guard<std::mutex> hold (record_guard);
  transaction.emplace ();
  transaction->temporary_folder = std::move (folder);
  transaction->owner = std::this_thread::get_id ();
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::owned_transaction ()
{
  std::lock_guard<std::mutex> hold (record_guard);
  if (!transaction)
    return storage_failure ("Transaction has not been started");
  if (transaction->owner != std::this_thread::get_id ())
    return storage_failure ("Transaction was started by another thread");
  return orvn_error_t ();
}

void separate_files_data_store::close_transaction (
  std::unique_lock<std::shared_mutex> &use)
{
  {
    std::lock_guard<std::mutex> hold (record_guard);
    transaction.reset ();
  }
  use.unlock ();
  lock.unlock ();
}

// A commit that fails keeps the transaction open and the store locked, with
// what it has applied taken out of the record: a second commit goes on where
// the first stopped, and end_transaction drops only what was not applied.
orvn_error_t separate_files_data_store::commit ()
{
  orvn_error_t status = owned_transaction ();
  if (!status.ok ())
    return status;
  std::unique_lock<std::shared_mutex> use (transaction_use);
  status = commit_steps (*transaction);
  if (status.ok ())
    close_transaction (use);
  return status;
}

orvn_error_t
separate_files_data_store::commit_steps (transaction_record &record)
{
  // One flush of the file system puts every written file on disk before
  // the first rename, and one more the renamed, counted and deleted
  // entries: far cheaper than a flush per file, and the commit stays linear
  // in its keys.
  if (!record.written.empty ()
      && flush_file_system (record.temporary_folder) != 0)
    return storage_failure_printf ("Cannot write to file %s",
                                   record.temporary_folder.c_str ());
  reference_counter_index counters;
  orvn_error_t status = commit_written (record, counters);
  if (status.ok ())
    status = commit_increments (record, counters);
  if (status.ok ())
    status = commit_removals (record, counters);
  if (status.ok ())
    status = prune_folders (record);
  if (!status.ok ())
    return status;
  flush_file_system (store_folder);
  return remove_folder_tree (record.temporary_folder, false);
}

orvn_error_t separate_files_data_store::counted_key (
  const data_store_key_t &key, reference_counter_index &counters,
  std::string &path, std::optional<reference_counter_t> &counter)
{
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  return counters.read_reference_counter (path, counter);
}

namespace
{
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
}

// A rewritten key starts again with one reference.
orvn_error_t
separate_files_data_store::commit_written (transaction_record &record,
                                           reference_counter_index &counters)
{
  return apply_in_order (record.written, [&] (const data_store_key_t &key) {
    std::string path;
    std::optional<reference_counter_t> counter;
    orvn_error_t status = counted_key (key, counters, path, counter);
    if (!status.ok ())
      return status;
    if (counter && counters.remove_counter (path) != 0)
      return storage_failure ("Can not write data for key {}", key.name);
    return move_file (record.temporary_folder, key);
  });
}

orvn_error_t
separate_files_data_store::commit_increments (transaction_record &record,
                                              reference_counter_index &counters)
{
  return apply_in_order (record.increments, [&] (const auto &entry) {
    const auto &[key, increment] = entry;
    std::string path;
    std::optional<reference_counter_t> counter;
    orvn_error_t status = counted_key (key, counters, path, counter);
    if (!status.ok ())
      return status;
    const long long count = (counter ? counter->count : 1LL) + increment;
    if (count > INT_MAX || count < INT_MIN
        || counters.set_reference_counter (path, static_cast<int> (count))
             != 0)
      return storage_failure ("Can not link data for key {}", key.name);
    return orvn_error_t ();
  });
}

// A key with more than one reference loses one; the last reference takes
// the file with it.
orvn_error_t
separate_files_data_store::commit_removals (transaction_record &record,
                                            reference_counter_index &counters)
{
  return apply_in_order (record.removed, [&] (const data_store_key_t &key) {
    std::string path;
    std::optional<reference_counter_t> counter;
    orvn_error_t status = counted_key (key, counters, path, counter);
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
        record.deleted.insert (key);
      }
    return orvn_error_t ();
  });
}

// Removes the folders that deleting keys has emptied, from each key's own
// folder upwards, never the store's folder or anything above it.
orvn_error_t separate_files_data_store::prune_folders (transaction_record &record)
{
  return apply_in_order (record.deleted, [&] (const data_store_key_t &key) {
    std::string relative = key.name;
    for (std::size_t slash = relative.rfind ('/'); slash != std::string::npos;
         slash = relative.rfind ('/'))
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
orvn_error_t
separate_files_data_store::move_file (const std::string &temporary_folder,
                                      const data_store_key_t &key)
{
  const std::string source = temporary_folder + "/" + key.name;
  const std::string target = store_folder + "/" + key.name;
  orvn_error_t status = create_folder_of_file (target);
  if (!status.ok ())
    return storage_failure_printf (
      "Cannot create folder for file %s, reason: %s", target.c_str (),
      status.message.c_str ());
  if (rename_file (source.c_str (), target.c_str ()) != 0)
    return storage_failure_printf ("Cannot rename %s to %s", source.c_str (),
                                   target.c_str ());
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::end_transaction ()
{
  orvn_error_t status = owned_transaction ();
  if (!status.ok ())
    return status;
  std::unique_lock<std::shared_mutex> use (transaction_use);
  status = remove_folder_tree (transaction->temporary_folder, false);
  close_transaction (use);
  return status;
}

orvn_error_t separate_files_data_store::make_writing_storage (
  const std::string &path, bool replace,
  std::unique_ptr<vx_abstract_storage> &storage)
{
  std::string file = path;
  if (replace)
    {
      orvn_error_t status = create_folder_of_file (path);
      if (!status.ok ())
        return status;
      unique_descriptor reserved (create_temporary_beside (path, file));
      if (reserved.fd < 0)
        return storage_failure_printf ("Cannot open file %s for writing",
                                       path.c_str ());
    }
  std::unique_ptr<vx_abstract_storage> inner;
  if (project_data_store_is_packed (store_info.kind))
    {
      auto writer = std::make_unique<compressed_chunk_writer_file> ();
      orvn_error_t status = writer->open (file);
      if (!status.ok ())
        {
          if (replace)
            remove_file (file.c_str ());
          return status;
        }
      inner = std::make_unique<vx_packed_file_write_storage> (
        flexible_ptr<compressed_chunk_writer> (
          std::unique_ptr<compressed_chunk_writer> (std::move (writer))));
    }
  else
    inner = std::make_unique<vx_file_storage> (file.c_str (), false);
  if (replace)
    storage = std::make_unique<replacing_file_storage> (std::move (inner),
                                                        file, path);
  else
    storage = std::move (inner);
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::write_blob (const data_store_key_t &key,
                                                    const void *data,
                                                    std::uint64_t size)
{
  std::string path, transaction_folder;
  orvn_error_t status = write_path (key, path, transaction_folder);
  if (!status.ok ())
    return status;
  const bool replace = transaction_folder.empty ();
  if (project_data_store_is_packed (store_info.kind))
    {
      std::unique_ptr<vx_abstract_storage> storage;
      status = make_writing_storage (path, replace, storage);
      if (!status.ok ())
        return status;
      if (storage->write (data, size) != size)
        return storage_failure_printf ("Cannot write to file %s",
                                       path.c_str ());
      status = storage->finish ();
    }
  else if (replace)
    {
      status = create_folder_of_file (path);
      if (!status.ok ())
        return status;
      const int result = write_file_atomically (
        path, std::string_view (static_cast<const char *> (data), size));
      if (result == -1)
        return storage_failure_printf ("Cannot open file %s for writing",
                                       path.c_str ());
      if (result != 0)
        return storage_failure_printf ("Cannot write to file %s",
                                       path.c_str ());
    }
  else
    status = write_plain_file (path, data, size);
  if (status.ok () && !replace)
    record_written (key);
  return status;
}

orvn_error_t separate_files_data_store::write (const data_store_key_t &key,
                                               const void *data,
                                               std::uint64_t size)
{
  std::shared_lock<std::shared_mutex> use (transaction_use);
  return write_blob (key, data, size);
}

orvn_error_t separate_files_data_store::open_storage_for_writing (
  const data_store_key_t &key, std::unique_ptr<vx_abstract_storage> &storage)
{
  std::shared_lock<std::shared_mutex> use (transaction_use);
  std::string path, transaction_folder;
  orvn_error_t status = write_path (key, path, transaction_folder);
  if (!status.ok ())
    return status;
  status = make_writing_storage (path, transaction_folder.empty (), storage);
  if (status.ok () && !transaction_folder.empty ())
    record_written (key);
  return status;
}

orvn_error_t separate_files_data_store::copy_from (
  const data_store_key_t &source_key, const data_store_key_t &target_key,
  data_store &source)
{
  auto *other = dynamic_cast<separate_files_data_store *> (&source);
  if (!other
      || project_data_store_is_packed (store_info.kind)
           != project_data_store_is_packed (other->store_info.kind))
    return data_store::copy_from (source_key, target_key, source);
  std::string source_path;
  orvn_error_t status = other->main_path (source_key, source_path);
  if (!status.ok ())
    return status;
  std::shared_lock<std::shared_mutex> use (transaction_use);
  std::string target_path, transaction_folder;
  status = write_path (target_key, target_path, transaction_folder);
  if (!status.ok ())
    return status;
  if (transaction_folder.empty () && is_same_file (source_path, target_path))
    return orvn_error_t ();
  status = create_folder_of_file (target_path);
  if (!status.ok ())
    return status;
  if (transaction_folder.empty ())
    return copy_file_replacing (source_path, target_path);
  if (copy_file_chunked (source_path.c_str (), target_path.c_str (), false,
                         nullptr, nullptr)
      < 0)
    return copy_failure (source_path, target_path);
  record_written (target_key);
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::make_reading_storage (
  const std::string &path, std::unique_ptr<vx_abstract_storage> &storage)
{
  if (!project_data_store_is_packed (store_info.kind))
    {
      storage = std::make_unique<vx_file_storage> (path.c_str (), true);
      return orvn_error_t ();
    }
  auto reader = std::make_unique<compressed_chunk_reader_file> ();
  orvn_error_t status = reader->open (path);
  if (!status.ok ())
    return status;
  storage = std::make_unique<vx_packed_file_read_storage> (
    flexible_ptr<compressed_chunk_reader> (
      std::unique_ptr<compressed_chunk_reader> (std::move (reader))));
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::open_storage_for_reading (
  const data_store_key_t &key, std::unique_ptr<vx_abstract_storage> &storage)
{
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  std::unique_ptr<vx_abstract_storage> inner;
  status = make_reading_storage (path, inner);
  if (!status.ok ())
    return status;
  storage = std::make_unique<vx_shared_locked_storage> (
    std::move (inner), std::shared_lock<std::shared_mutex> (lock));
  return orvn_error_t ();
}

std::vector<orvn_error_t> separate_files_data_store::open_storages_for_reading (
  const std::vector<data_store_key_t> &keys,
  std::vector<std::unique_ptr<vx_abstract_storage>> &storages)
{
  std::vector<orvn_error_t> statuses;
  std::vector<std::unique_ptr<vx_abstract_storage>> inner;
  for (const data_store_key_t &key : keys)
    {
      std::string path;
      std::unique_ptr<vx_abstract_storage> storage;
      orvn_error_t status = main_path (key, path);
      if (status.ok ())
        status = make_reading_storage (path, storage);
      statuses.push_back (std::move (status));
      inner.push_back (std::move (storage));
    }
  lock_storages (std::move (inner), lock, storages);
  return statuses;
}

orvn_error_t separate_files_data_store::read_into_unlocked (
  const data_store_key_t &key, void *buffer, std::uint64_t size)
{
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  if (project_data_store_is_packed (store_info.kind))
    {
      std::unique_ptr<vx_abstract_storage> storage;
      status = make_reading_storage (path, storage);
      if (!status.ok ())
        return status;
      if (storage->read (buffer, size) != size)
        return storage_failure_printf ("Cannot read from file %s",
                                       path.c_str ());
      return storage->finish ();
    }
  FILE *file = open_file_utf8 (path.c_str (), "rb");
  if (!file)
    return storage_failure_printf ("Cannot open file %s for reading",
                                   path.c_str ());
  const bool read = size == 0 || std::fread (buffer, size, 1, file) == 1;
  close_file (&file);
  if (!read)
    return storage_failure_printf ("Cannot read from file %s", path.c_str ());
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::read_into (const data_store_key_t &key,
                                                   void *buffer,
                                                   std::uint64_t size)
{
  std::shared_lock<std::shared_mutex> hold (lock);
  return read_into_unlocked (key, buffer, size);
}

orvn_error_t
separate_files_data_store::key_size_unlocked (const data_store_key_t &key,
                                              std::uint64_t &size)
{
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  if (!is_plain_file (path))
    return storage_failure_printf ("File %s doesn't exist", path.c_str ());
  if (!project_data_store_is_packed (store_info.kind))
    {
      size = static_cast<std::uint64_t> (path_file_size (path.c_str ()));
      return orvn_error_t ();
    }
  compressed_chunk_reader_file reader;
  compressed_file_info header;
  status = reader.open (path);
  if (status.ok ())
    status = reader.read_header (header);
  if (status.ok ())
    size = header.original_size;
  return status;
}

orvn_error_t separate_files_data_store::key_size (const data_store_key_t &key,
                                                  std::uint64_t &size)
{
  std::shared_lock<std::shared_mutex> hold (lock);
  return key_size_unlocked (key, size);
}

orvn_error_t separate_files_data_store::read_all_unlocked (
  const data_store_key_t &key, std::unique_ptr<std::uint8_t[]> &data,
  std::uint64_t &size)
{
  std::uint64_t blob_size = 0;
  orvn_error_t status = key_size_unlocked (key, blob_size);
  if (!status.ok ())
    return status;
  const orvn_error_t too_large
    = storage_failure ("Cannot allocate {} bytes for key {}", blob_size,
                       key.name);
  if (blob_size > blob_memory_limit ())
    return too_large;
  try
    {
      data = std::make_unique<std::uint8_t[]> (blob_size);
    }
  catch (const std::bad_alloc &)
    {
      return too_large;
    }
  size = blob_size;
  return read_into_unlocked (key, data.get (), blob_size);
}

orvn_error_t separate_files_data_store::read_all (
  const data_store_key_t &key, std::unique_ptr<std::uint8_t[]> &data,
  std::uint64_t &size)
{
  std::shared_lock<std::shared_mutex> hold (lock);
  return read_all_unlocked (key, data, size);
}

orvn_error_t separate_files_data_store::mark_current_version ()
{
  version = data_store_version_current;
  return write_version_file ();
}

orvn_error_t separate_files_data_store::read_version_file ()
{
  std::shared_lock<std::shared_mutex> hold (lock);
  if (!is_plain_file (store_folder + "/" + data_store_version_file_name))
    {
      version = data_store_version_21_2;
      return orvn_error_t ();
    }
  std::unique_ptr<std::uint8_t[]> text;
  std::uint64_t size = 0;
  orvn_error_t status
    = read_all_unlocked (data_store_version_key (), text, size);
  if (status.ok ())
    version = data_store_version_index (
      std::string_view (reinterpret_cast<const char *> (text.get ()), size));
  return status;
}

bool separate_files_data_store::needs_upgrade ()
{
  version_index ();
  return false;
}

orvn_error_t
separate_files_data_store::list_keys (std::set<data_store_key_t> &keys)
{
  std::set<data_store_key_t> found;
  for (std::string &name : list_folder_files_by_masks (store_folder, false, {}))
    if (is_plain_file (store_folder + "/" + name))
      {
        const int kind = data_store_key_kind (name);
        found.insert ({ std::move (name), kind });
      }
  keys = std::move (found);
  return orvn_error_t ();
}

orvn_error_t create_separate_files_data_store (
  const project_data_store_info &info, const std::string &folder,
  std::unique_ptr<data_store> &store)
{
  store = std::make_unique<separate_files_data_store> (info, folder);
  return orvn_error_t ();
}
