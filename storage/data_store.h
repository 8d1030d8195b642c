#pragma once

// A project data store: named byte blobs under keys that are relative paths
// inside the store, changes grouped in transactions, and a version file
// that records the store's format version. Every operation reports through
// an orvn_error_t status (a success flag and a message) or, where it has no
// failure, a plain value; no operation throws.
//
// Stores are made by a creator looked up by store kind (data_store_factories.h)
// and owned through std::unique_ptr<data_store>. What an implementation
// allows across threads is in its own header.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/error_record.h"
#include "storage/data_store_key.h"
#include "storage/project_data_store_info.h"
#include "storage/vx_abstract_storage.h"

class data_store
{
public:
  virtual ~data_store () = default;

  // The kind in the store's info.
  virtual int kind () = 0;
  virtual project_data_store_info info () = 0;
  // The index of the store's format version (data_store_version.h).
  virtual int version_index () = 0;
  // Whether both objects describe the same store on disk.
  virtual bool is_same_store (data_store &other) = 0;

  // Whether the key holds a blob.
  virtual orvn_error_t exists (const data_store_key_t &key, bool &found) = 0;
  // The key no longer holds a blob: at once, or when the open transaction
  // commits.
  virtual orvn_error_t remove (const data_store_key_t &key) = 0;
  // The key's reference count grows by `count` when the open transaction
  // commits.
  virtual orvn_error_t add_reference (const data_store_key_t &key,
                                      int count) = 0;

  // From a successful begin on, writes go to the transaction; commit makes
  // its writes, reference changes and removals take effect and ends it;
  // end_transaction ends it and drops its writes.
  virtual orvn_error_t begin_transaction () = 0;
  virtual orvn_error_t commit () = 0;
  virtual orvn_error_t end_transaction () = 0;
  virtual bool in_transaction () = 0;

  // The key holds exactly these bytes (in the transaction when one is open).
  virtual orvn_error_t write (const data_store_key_t &key, const void *data,
                              std::uint64_t size) = 0;
  // The first `size` bytes of the key's blob.
  virtual orvn_error_t read_into (const data_store_key_t &key, void *buffer,
                                  std::uint64_t size) = 0;
  virtual orvn_error_t key_size (const data_store_key_t &key,
                                 std::uint64_t &size) = 0;
  // A new buffer with the whole blob, and its size.
  virtual orvn_error_t read_all (const data_store_key_t &key,
                                 std::unique_ptr<std::uint8_t[]> &data,
                                 std::uint64_t &size) = 0;
  // A storage that reads the key's blob.
  virtual orvn_error_t
  open_storage_for_reading (const data_store_key_t &key,
                            std::unique_ptr<vx_abstract_storage> &storage) = 0;
  // One status per key, in order, and one storage per key appended to
  // `storages`; the entry of a failed key must not be used.
  virtual std::vector<orvn_error_t> open_storages_for_reading (
    const std::vector<data_store_key_t> &keys,
    std::vector<std::unique_ptr<vx_abstract_storage>> &storages) = 0;
  // A storage whose bytes become the key's blob once it is finished.
  virtual orvn_error_t
  open_storage_for_writing (const data_store_key_t &key,
                            std::unique_ptr<vx_abstract_storage> &storage) = 0;

  // This store's target key holds the blob of the source store's source
  // key. The base form reads the whole blob and writes it.
  virtual orvn_error_t copy_from (const data_store_key_t &source_key,
                                  const data_store_key_t &target_key,
                                  data_store &source);

  // The version becomes the current one and the version file says so.
  virtual orvn_error_t mark_current_version () = 0;
  // The version index is set from the version file.
  virtual orvn_error_t read_version_file () = 0;
  // The version file holds the name of the current version index. The base
  // form writes the name through write.
  virtual orvn_error_t write_version_file ();
  // Whether the store must be brought to the current format.
  virtual bool needs_upgrade () = 0;

  // Every blob in the store with its key; `keys` is replaced.
  virtual orvn_error_t list_keys (std::set<data_store_key_t> &keys) = 0;
};

// Makes a store for the info in the folder and puts it into `store`.
using data_store_creator = std::function<orvn_error_t (
  const project_data_store_info &info, const std::string &folder,
  std::unique_ptr<data_store> &store)>;
