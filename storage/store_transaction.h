#pragma once

// The open transaction of a separate-files data store
// (separate_files_data_store.h): its private temporary folder, the keys
// written there, the keys removed and the references added, and the commit
// that applies them to the store's folder.
//
// A commit flushes the file system once, renames the written files over
// their keys (a rewritten key starts again with one reference), applies the
// reference-count changes, deletes removed keys (a key with more than one
// reference loses one instead), removes the folders that deleting emptied,
// flushes once more and removes the temporary folder. Each step takes its
// keys out of the transaction as it applies them, so a commit that failed
// part-way goes on from there when it is retried, and discarding the
// transaction drops only what was not applied.
//
// Threads: no lock of its own. The store records keys under its record
// guard, and commits or discards while no write can reach the transaction.

#include <map>
#include <set>
#include <string>
#include <thread>

#include "foundation/error_record.h"
#include "storage/data_store_key.h"

class reference_counter_index;

class store_transaction
{
public:
  // A transaction of the store at `store_folder` writing into
  // `temporary_folder`, begun by the calling thread.
  store_transaction (std::string store_folder, std::string temporary_folder);

  const std::string &temporary_folder () const { return temporary; }
  // The thread that began the transaction, the only one that may commit or
  // end it.
  std::thread::id owner () const { return owner_thread; }

  void record_written (const data_store_key_t &key) { written.insert (key); }
  void record_removed (const data_store_key_t &key) { removed.insert (key); }
  void record_references (const data_store_key_t &key, int count) { increments[key] += count; }

  // Applies the transaction to the store's folder.
  orvn_error_t commit ();
  // Removes the temporary folder, and with it what was not applied.
  orvn_error_t discard ();

private:
  orvn_error_t commit_written (reference_counter_index &counters);
  orvn_error_t commit_increments (reference_counter_index &counters);
  orvn_error_t commit_removals (reference_counter_index &counters);
  orvn_error_t prune_folders ();
  orvn_error_t move_file (const data_store_key_t &key);

  const std::string store_folder;
  const std::string temporary;
  const std::thread::id owner_thread;
  std::set<data_store_key_t> written;
  std::set<data_store_key_t> removed;
  std::map<data_store_key_t, int> increments;
  // Keys whose files a commit has deleted, until their emptied folders are
  // removed.
  std::set<data_store_key_t> deleted;
};

// Creates a fresh private temporary folder for a transaction of the store at
// `store_folder`: beside the store's folder on the same file system when
// possible, so that a commit can rename, else inside it. A name that exists
// already is never taken over.
orvn_error_t create_transaction_folder (const std::string &store_folder, std::string &created);

// A fresh name for such a folder: the store's folder + ".<hex>.tmp" beside
// it, or the store's folder + "/folder.<hex>.tmp" inside it.
std::string transaction_folder_name (const std::string &store_folder, bool beside);
