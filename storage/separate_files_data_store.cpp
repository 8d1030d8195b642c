/*
 * Keeps each key of a project data store as one file under a folder, and leaves the file's
 * encoding to a blob format chosen once by store kind. Reads go straight to the store's folder
 * under the shared side of `lock`. A write either replaces the final file in one step or, while a
 * transaction is open, goes into the transaction's temporary folder, where it is recorded so the
 * commit can move it into place. `transaction_use` keeps a write from seeing a transaction appear
 * or vanish partway through, and `record_guard` protects only the optional transaction itself.
 */
#include "storage/separate_files_data_store.h"

#include <new>
#include <string_view>

#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/folder_listing.h"
#include "foundation/path_text.h"
#include "foundation/platform/atomic_file_write.h"
#include "foundation/platform/unique_descriptor.h"
#include "storage/data_store_version.h"
#include "storage/storage_status.h"
#include "storage/store_blob_format.h"
#include "storage/store_files.h"
#include "storage/vx_locked_abstract_storage.h"

namespace
{

// Resolves the store's folder. For kinds below project_data_store_located, a non-empty path is
// appended to `folder` and normalised; a located kind takes its path as is; anything else keeps
// `folder`. For example, folder "proj" with path "blobs" gives normalize_path("proj/blobs"). An
// empty result, such as a located kind with an empty path, becomes ".".
std::string store_folder_of (const project_data_store_info &info, const std::string &folder)
{
  std::string result = folder;
  if (info.kind >= 0 && info.kind < project_data_store_located && !info.path.empty ())
    result = normalize_path (folder + "/" + info.path);
  else if (info.kind == project_data_store_located)
    result = info.path;
  return result.empty () ? "." : result;
}

orvn_error_t copy_failure (const std::string &source, const std::string &target)
{
  return storage_failure_printf ("Couldn't copy file '%s' to '%s'", source.c_str (), target.c_str ());
}

// Copies a file over `target` so that the target is replaced in one step.
orvn_error_t copy_file_replacing (const std::string &source, const std::string &target)
{
  std::string temporary;
  // The temporary is created beside the target so that the replacement stays within the target's
  // folder. Only its name is needed, so the descriptor is closed at once and the copy reopens the
  // file by name.
  unique_descriptor reserved (create_temporary_beside (target, temporary));
  if (reserved.fd < 0)
    return copy_failure (source, target);
  unique_descriptor::close_descriptor (reserved.fd);
  // If either the copy or the replacement fails, the temporary is removed so that no stray file is
  // left beside the target.
  if (copy_file_chunked (source.c_str (), temporary.c_str (), false, nullptr, nullptr) != 0
      || replace_with_file (temporary, target) != 0)
    {
      remove_file (temporary.c_str ());
      return copy_failure (source, target);
    }
  return orvn_error_t ();
}

}

// `format` binds to one of the static formats from store_blob_format_of_kind, so it outlives the
// store and stores of the same format share its address.
separate_files_data_store::separate_files_data_store (const project_data_store_info &info, const std::string &folder)
  : version (data_store_version_current), store_info (info), store_folder (store_folder_of (info, folder)),
    format (store_blob_format_of_kind (info.kind))
{
}

// The lock is released only when the destroying thread owns the open transaction, because a
// std::shared_mutex must be unlocked by the thread that locked it.
separate_files_data_store::~separate_files_data_store ()
{
  // The transaction's temporary folder stays; its hold of the lock goes.
  if (transaction && transaction->owner () == std::this_thread::get_id ())
    lock.unlock ();
}

// Two stores are the same only when both are of this class with equal info and equal resolved
// folders; any other data_store type compares unequal.
bool separate_files_data_store::is_same_store (data_store &other)
{
  const auto *same_kind = dynamic_cast<separate_files_data_store *> (&other);
  return same_kind && store_info == same_kind->store_info && store_folder == same_kind->store_folder;
}

std::string separate_files_data_store::key_path (const data_store_key_t &key, bool current)
{
  if (current)
    {
      std::lock_guard<std::mutex> hold (record_guard);
      if (transaction)
        return transaction->temporary_folder () + "/" + key.name;
    }
  return store_folder + "/" + key.name;
}

std::string separate_files_data_store::temporary_folder_name (bool beside) const
{
  return transaction_folder_name (store_folder, beside);
}

// Every operation here that takes a key, except key_path, validates the key through this before it
// touches a file.
orvn_error_t separate_files_data_store::main_path (const data_store_key_t &key, std::string &path)
{
  return store_key_path (store_folder, key, path);
}

orvn_error_t separate_files_data_store::write_path (const data_store_key_t &key, std::string &path,
                                                    std::string &transaction_folder)
{
  // The key is checked against the store's folder even when the write goes to the transaction
  // folder, so a name refused there is refused inside a transaction too.
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  std::lock_guard<std::mutex> hold (record_guard);
  transaction_folder.clear ();
  // The caller holds `transaction_use` shared, so the transaction seen here cannot be begun,
  // committed or ended before the caller is done with these paths.
  if (transaction)
    {
      transaction_folder = transaction->temporary_folder ();
      path = transaction_folder + "/" + key.name;
    }
  return orvn_error_t ();
}

// Outside a transaction nothing is recorded, because such a write has already gone to its final
// file.
void separate_files_data_store::record_written (const data_store_key_t &key)
{
  std::lock_guard<std::mutex> hold (record_guard);
  if (transaction)
    transaction->record_written (key);
}

bool separate_files_data_store::in_transaction ()
{
  std::lock_guard<std::mutex> hold (record_guard);
  return transaction.has_value ();
}

orvn_error_t separate_files_data_store::exists (const data_store_key_t &key, bool &found)
{
  found = false;
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  // While a transaction is open the shared lock is not taken: the exclusive hold may belong to
  // this very thread, and the lock is not re-entrant. In both cases the file checked is the one in
  // the store's folder.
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
  // Shared `transaction_use` keeps a transaction from beginning or ending between the existence
  // check and the choice below.
  std::shared_lock<std::shared_mutex> use (transaction_use);
  // A key with no file in the store's folder counts as already removed, and the call succeeds.
  if (!is_plain_file (path))
    return orvn_error_t ();
  {
    std::lock_guard<std::mutex> hold (record_guard);
    // Inside a transaction the file is not deleted yet; it is only recorded for deletion at
    // commit.
    if (transaction)
      {
        transaction->record_removed (key);
        return orvn_error_t ();
      }
  }
  if (remove_file (path.c_str ()) != 0)
    return storage_failure_printf ("Cannot delete file %s", path.c_str ());
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::add_reference (const data_store_key_t &key, int count)
{
  // Only resource keys carry reference counts; any other kind fails here.
  if (key.kind != data_store_key_resource)
    return storage_failure ("Can not increase reference counter for {}.", key.name);
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  std::shared_lock<std::shared_mutex> use (transaction_use);
  std::lock_guard<std::mutex> hold (record_guard);
  if (transaction)
    transaction->record_references (key, count);
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::begin_transaction ()
{
  // This is checked before locking because the lock is not re-entrant: a second begin on the
  // owning thread would otherwise block on its own exclusive hold.
  if (in_transaction ())
    return storage_failure ("Transaction already started");
  // Exclusive `lock` waits for every reader and every reading storage to let go. `transaction_use`
  // is taken second, in the same order every other path uses.
  lock.lock ();
  std::unique_lock<std::shared_mutex> use (transaction_use);
  std::string folder;
  orvn_error_t status = create_transaction_folder (store_folder, folder);
  // On failure both locks are released in reverse order, and no transaction exists afterwards.
  if (!status.ok ())
    {
      use.unlock ();
      lock.unlock ();
      return status;
    }
  // The transaction becomes visible to writes only once both locks are held and its folder exists.
  std::lock_guard<std::mutex> hold (record_guard);
  transaction.emplace (store_folder, std::move (folder));
  return orvn_error_t ();
}

// Commit and end must run on the thread that began the transaction, because that thread holds
// `lock` and only it may unlock it.
orvn_error_t separate_files_data_store::owned_transaction ()
{
  std::lock_guard<std::mutex> hold (record_guard);
  if (!transaction)
    return storage_failure ("Transaction has not been started");
  if (transaction->owner () != std::this_thread::get_id ())
    return storage_failure ("Transaction was started by another thread");
  return orvn_error_t ();
}

// The transaction is reset before the locks are released, so the next write that takes
// `transaction_use` finds no transaction and writes to the final file.
void separate_files_data_store::close_transaction (std::unique_lock<std::shared_mutex> &use)
{
  {
    std::lock_guard<std::mutex> hold (record_guard);
    transaction.reset ();
  }
  use.unlock ();
  lock.unlock ();
}

// A commit that fails keeps the transaction open and the store locked, with
// what it has applied taken out of it: a second commit goes on where the
// first stopped, and end_transaction drops only what was not applied.
orvn_error_t separate_files_data_store::commit ()
{
  orvn_error_t status = owned_transaction ();
  if (!status.ok ())
    return status;
  // Exclusive `transaction_use` waits for writes in flight to finish before the transaction's
  // files are moved.
  std::unique_lock<std::shared_mutex> use (transaction_use);
  status = transaction->commit ();
  // Only a full success closes the transaction; after a failure both locks stay held for a retry
  // or for end_transaction.
  if (status.ok ())
    close_transaction (use);
  return status;
}

orvn_error_t separate_files_data_store::end_transaction ()
{
  orvn_error_t status = owned_transaction ();
  if (!status.ok ())
    return status;
  std::unique_lock<std::shared_mutex> use (transaction_use);
  // The transaction is closed and the locks released even when discarding fails, and that failure
  // is still returned.
  status = transaction->discard ();
  close_transaction (use);
  return status;
}

orvn_error_t separate_files_data_store::write (const data_store_key_t &key, const void *data, std::uint64_t size)
{
  std::shared_lock<std::shared_mutex> use (transaction_use);
  std::string path, transaction_folder;
  orvn_error_t status = write_path (key, path, transaction_folder);
  if (!status.ok ())
    return status;
  // With no transaction, the blob replaces the final file in one step. Inside one, it is written
  // in place in the temporary folder and recorded for the commit, but only if the write succeeded.
  const bool replace = transaction_folder.empty ();
  status = format.write_blob (path, replace, data, size);
  if (status.ok () && !replace)
    record_written (key);
  return status;
}

orvn_error_t separate_files_data_store::open_storage_for_writing (const data_store_key_t &key,
                                                                  std::unique_ptr<vx_abstract_storage> &storage)
{
  std::shared_lock<std::shared_mutex> use (transaction_use);
  std::string path, transaction_folder;
  orvn_error_t status = write_path (key, path, transaction_folder);
  if (!status.ok ())
    return status;
  status = format.open_writing_storage (path, transaction_folder.empty (), storage);
  // The key is recorded as written as soon as the storage opens, before any data has gone into it.
  if (status.ok () && !transaction_folder.empty ())
    record_written (key);
  return status;
}

orvn_error_t separate_files_data_store::copy_from (const data_store_key_t &source_key,
                                                   const data_store_key_t &target_key, data_store &source)
{
  // A byte-for-byte file copy is used only when the source is this class with the same blob
  // format; formats are shared statics, so equal addresses mean equal formats. Otherwise the base
  // class copies through a read and a write.
  auto *other = dynamic_cast<separate_files_data_store *> (&source);
  if (!other || &other->format != &format)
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
  // Copying a file onto itself is skipped, but only outside a transaction, since only there can
  // source and target be the same file.
  if (transaction_folder.empty () && is_same_file (source_path, target_path))
    return orvn_error_t ();
  status = create_folder_of_file (target_path);
  if (!status.ok ())
    return status;
  // Outside a transaction the target is replaced in one step; inside one, the copy goes straight
  // into the temporary folder and is recorded.
  if (transaction_folder.empty ())
    return copy_file_replacing (source_path, target_path);
  if (copy_file_chunked (source_path.c_str (), target_path.c_str (), false, nullptr, nullptr) < 0)
    return copy_failure (source_path, target_path);
  record_written (target_key);
  return orvn_error_t ();
}

orvn_error_t separate_files_data_store::open_storage_for_reading (const data_store_key_t &key,
                                                                  std::unique_ptr<vx_abstract_storage> &storage)
{
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  std::unique_ptr<vx_abstract_storage> inner;
  status = format.open_reading_storage (path, inner);
  if (!status.ok ())
    return status;
  // The file is opened before the shared lock is taken. The returned storage then holds `lock`
  // shared for its whole life, so it blocks begin_transaction until it is destroyed.
  storage = std::make_unique<vx_shared_locked_storage> (std::move (inner), std::shared_lock<std::shared_mutex> (lock));
  return orvn_error_t ();
}

std::vector<orvn_error_t>
separate_files_data_store::open_storages_for_reading (const std::vector<data_store_key_t> &keys,
                                                      std::vector<std::unique_ptr<vx_abstract_storage>> &storages)
{
  // Each key yields one status and one storage, in key order. A key that fails leaves its storage
  // empty, and one failure does not stop the rest.
  std::vector<orvn_error_t> statuses;
  std::vector<std::unique_ptr<vx_abstract_storage>> inner;
  for (const data_store_key_t &key : keys)
    {
      std::string path;
      std::unique_ptr<vx_abstract_storage> storage;
      orvn_error_t status = main_path (key, path);
      if (status.ok ())
        status = format.open_reading_storage (path, storage);
      statuses.push_back (std::move (status));
      inner.push_back (std::move (storage));
    }
  // Every storage, including empty ones, is passed to lock_storages together with `lock`.
  lock_storages (std::move (inner), lock, storages);
  return statuses;
}

// The unlocked variants let read_all and read_version_file, which already hold `lock` shared,
// reuse them without locking again.
orvn_error_t separate_files_data_store::read_into_unlocked (const data_store_key_t &key, void *buffer,
                                                            std::uint64_t size)
{
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  return format.read_blob (path, buffer, size);
}

orvn_error_t separate_files_data_store::read_into (const data_store_key_t &key, void *buffer, std::uint64_t size)
{
  std::shared_lock<std::shared_mutex> hold (lock);
  return read_into_unlocked (key, buffer, size);
}

orvn_error_t separate_files_data_store::key_size_unlocked (const data_store_key_t &key, std::uint64_t &size)
{
  std::string path;
  orvn_error_t status = main_path (key, path);
  if (!status.ok ())
    return status;
  // Existence is checked first because the plain format's size lookup does not report a missing
  // file.
  if (!is_plain_file (path))
    return storage_failure_printf ("File %s doesn't exist", path.c_str ());
  return format.blob_size (path, size);
}

orvn_error_t separate_files_data_store::key_size (const data_store_key_t &key, std::uint64_t &size)
{
  std::shared_lock<std::shared_mutex> hold (lock);
  return key_size_unlocked (key, size);
}

orvn_error_t separate_files_data_store::read_all_unlocked (const data_store_key_t &key,
                                                           std::unique_ptr<std::uint8_t[]> &data, std::uint64_t &size)
{
  std::uint64_t blob_size = 0;
  orvn_error_t status = key_size_unlocked (key, blob_size);
  if (!status.ok ())
    return status;
  // One failure status serves both the size limit and a failed allocation. For example, a blob of
  // size 0 allocates an empty array; with the plain format, nothing is read and the call succeeds.
  const orvn_error_t too_large = storage_failure ("Cannot allocate {} bytes for key {}", blob_size, key.name);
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
  // `size` is set before reading, so after a read failure `size` and `data` still hold the new
  // size and buffer.
  size = blob_size;
  return read_into_unlocked (key, data.get (), blob_size);
}

orvn_error_t separate_files_data_store::read_all (const data_store_key_t &key, std::unique_ptr<std::uint8_t[]> &data,
                                                  std::uint64_t &size)
{
  std::shared_lock<std::shared_mutex> hold (lock);
  return read_all_unlocked (key, data, size);
}

orvn_error_t separate_files_data_store::mark_current_version ()
{
  // The in-memory version becomes current before the file is written, and it stays current if
  // writing fails.
  version = data_store_version_current;
  return write_version_file ();
}

orvn_error_t separate_files_data_store::read_version_file ()
{
  std::shared_lock<std::shared_mutex> hold (lock);
  // A store folder without a version file is taken to be of version 21_2.
  if (!is_plain_file (store_folder + "/" + data_store_version_file_name))
    {
      version = data_store_version_21_2;
      return orvn_error_t ();
    }
  std::unique_ptr<std::uint8_t[]> text;
  std::uint64_t size = 0;
  orvn_error_t status = read_all_unlocked (data_store_version_key (), text, size);
  // The version changes only when the file was read successfully; its text is mapped through
  // data_store_version_index.
  if (status.ok ())
    version = data_store_version_index (std::string_view (reinterpret_cast<const char *> (text.get ()), size));
  return status;
}

bool separate_files_data_store::needs_upgrade ()
{
  // The stored version is only read; every version reports that no upgrade is needed.
  version_index ();
  return false;
}

orvn_error_t separate_files_data_store::list_keys (std::set<data_store_key_t> &keys)
{
  std::set<data_store_key_t> found;
  // Only entries that are plain files become keys, each with a kind derived from its name. The
  // result replaces `keys` entirely, and the call always succeeds.
  for (std::string &name : list_folder_files_by_masks (store_folder, false, {}))
    if (is_plain_file (store_folder + "/" + name))
      {
        const int kind = data_store_key_kind (name);
        found.insert ({std::move (name), kind});
      }
  keys = std::move (found);
  return orvn_error_t ();
}

orvn_error_t create_separate_files_data_store (const project_data_store_info &info, const std::string &folder,
                                               std::unique_ptr<data_store> &store)
{
  // Creation always succeeds; constructing the store only resolves its folder and touches no file.
  store = std::make_unique<separate_files_data_store> (info, folder);
  return orvn_error_t ();
}
