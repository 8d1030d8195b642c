#pragma once

// The project data store that keeps every key as one file under its folder:
// a plain file in a store of kind 0 (and 1, 3, 4), a compressed chunk file
// made with zstd in a store of kind 2 (store_blob_format.h). Key names are
// relative paths of plain components; a name that could leave the folder
// (absolute, with an empty, "." or ".." component, a "\" or a NUL), and a key
// whose path passes a symbolic link, are refused.
//
// Writes outside a transaction put a complete new file in place by renaming
// it over the old one after flushing it to disk, so a crash or a failed write
// leaves the old blob. A transaction (store_transaction.h) writes into a
// private temporary folder (beside the store's folder, or inside it when that
// is not possible); its commit flushes the written files to disk, renames
// them into place, applies reference-count changes and deletes removed keys.
// A commit that fails keeps the transaction open and the store locked, with
// what it did apply taken out of the transaction: it can be retried, or
// ended, which drops only what was not applied. A resource key shared by
// several references keeps its count in the name of an empty companion file
// (reference_counter_files.h).
//
// Threads: one reader-writer lock. Reading operations (key_size, read_into,
// read_all, read_version_file, exists while no transaction is open) and
// every storage handed out for reading hold it shared; a transaction holds
// it exclusive from begin_transaction until commit succeeds or
// end_transaction returns. The lock is not re-entrant: the thread that holds
// a transaction must not read through the store (exists aside) and must have
// destroyed its reading storages before it begins. A transaction belongs to
// the store: while it is open the writes of every thread go into it. It is
// committed or ended on the thread that began it, and the store is destroyed
// on that thread too; storages handed out must be gone before the store, and
// storages for writing opened in a transaction must be finished before it
// commits. The store itself is not copied or moved.
//
// Inside, three locks, always taken in this order and released in reverse:
//   1. `lock`, the reader-writer lock above;
//   2. `transaction_use`, shared by each write while it uses the open
//      transaction (or the fact that there is none), exclusive while a
//      transaction begins, commits or ends;
//   3. `record_guard`, held only briefly around the transaction's presence
//      and its key sets, never while another lock is taken.

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>

#include "storage/data_store.h"
#include "storage/store_transaction.h"

class store_blob_format;

class separate_files_data_store : public data_store
{
public:
  // The folder is the argument, or for kinds 0 to 3 with a path the
  // argument with the path appended (normalised), or for kind 4 the path.
  separate_files_data_store (const project_data_store_info &info, const std::string &folder);
  separate_files_data_store (const separate_files_data_store &) = delete;
  separate_files_data_store &operator= (const separate_files_data_store &) = delete;
  ~separate_files_data_store () override;

  int kind () override { return store_info.kind; }
  project_data_store_info info () override { return store_info; }
  int version_index () override { return version; }
  bool is_same_store (data_store &other) override;

  orvn_error_t exists (const data_store_key_t &key, bool &found) override;
  orvn_error_t remove (const data_store_key_t &key) override;
  orvn_error_t add_reference (const data_store_key_t &key, int count) override;

  orvn_error_t begin_transaction () override;
  orvn_error_t commit () override;
  orvn_error_t end_transaction () override;
  bool in_transaction () override;

  orvn_error_t write (const data_store_key_t &key, const void *data, std::uint64_t size) override;
  orvn_error_t read_into (const data_store_key_t &key, void *buffer, std::uint64_t size) override;
  orvn_error_t key_size (const data_store_key_t &key, std::uint64_t &size) override;
  orvn_error_t read_all (const data_store_key_t &key, std::unique_ptr<std::uint8_t[]> &data,
                         std::uint64_t &size) override;
  orvn_error_t open_storage_for_reading (const data_store_key_t &key,
                                         std::unique_ptr<vx_abstract_storage> &storage) override;
  std::vector<orvn_error_t>
  open_storages_for_reading (const std::vector<data_store_key_t> &keys,
                             std::vector<std::unique_ptr<vx_abstract_storage>> &storages) override;
  orvn_error_t open_storage_for_writing (const data_store_key_t &key,
                                         std::unique_ptr<vx_abstract_storage> &storage) override;
  orvn_error_t copy_from (const data_store_key_t &source_key, const data_store_key_t &target_key,
                          data_store &source) override;

  orvn_error_t mark_current_version () override;
  orvn_error_t read_version_file () override;
  bool needs_upgrade () override;
  orvn_error_t list_keys (std::set<data_store_key_t> &keys) override;

  // The store's folder.
  const std::string &folder () const { return store_folder; }
  // The key's file: in the temporary folder when `current` is set and a
  // transaction is open, else in the store's folder. The name is not
  // checked.
  std::string key_path (const data_store_key_t &key, bool current);
  // A fresh temporary folder name (transaction_folder_name).
  std::string temporary_folder_name (bool beside) const;

private:
  // The key's file in the store's folder, or a failure when the key may
  // not be used.
  orvn_error_t main_path (const data_store_key_t &key, std::string &path);
  // The file a write of the key goes to, with the temporary folder ("" when
  // no transaction is open). The caller holds `transaction_use` shared.
  orvn_error_t write_path (const data_store_key_t &key, std::string &path, std::string &transaction_folder);
  void record_written (const data_store_key_t &key);
  orvn_error_t owned_transaction ();
  // Drops the transaction and releases its hold of the lock.
  void close_transaction (std::unique_lock<std::shared_mutex> &use);

  orvn_error_t read_into_unlocked (const data_store_key_t &key, void *buffer, std::uint64_t size);
  orvn_error_t key_size_unlocked (const data_store_key_t &key, std::uint64_t &size);
  orvn_error_t read_all_unlocked (const data_store_key_t &key, std::unique_ptr<std::uint8_t[]> &data,
                                  std::uint64_t &size);

  std::atomic<int> version;
  const project_data_store_info store_info;
  const std::string store_folder;
  const store_blob_format &format;
  std::optional<store_transaction> transaction;
  // The store's reader-writer lock.
  std::shared_mutex lock;
  std::shared_mutex transaction_use;
  mutable std::mutex record_guard;
};

// The creator registered for store kinds 0 and 2: the store goes into
// `store`; success.
orvn_error_t create_separate_files_data_store (const project_data_store_info &info, const std::string &folder,
                                               std::unique_ptr<data_store> &store);
