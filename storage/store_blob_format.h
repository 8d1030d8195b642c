#pragma once

// How a separate-files data store lays its blobs in files: as they are
// (plain; store kinds 0, 1, 3 and 4) or as compressed chunk files made with
// zstd (packed; kind 2). The store asks its format for every read and write
// of a blob; two stores with one format can copy each other's files as they
// are.
//
// Paths are a key's file, already checked by the store. A write with
// `replace` puts a complete new file in place over the old one in one step
// after flushing it, so a failure leaves the old blob; without, it writes
// the file itself (a file in a transaction's own folder).
//
// Threads: the formats are constant objects without state; any thread may
// use them at the same time. Storages handed out belong to the caller.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/error_record.h"
#include "storage/vx_abstract_storage.h"

class store_blob_format
{
public:
  virtual ~store_blob_format () = default;

  // Writes the whole blob.
  virtual orvn_error_t write_blob (const std::string &path, bool replace, const void *data,
                                   std::uint64_t size) const = 0;
  // Reads exactly `size` bytes of the blob into the buffer.
  virtual orvn_error_t read_blob (const std::string &path, void *buffer, std::uint64_t size) const = 0;
  // The size of the blob in the file, which exists (for a packed blob the
  // original size its header records).
  virtual orvn_error_t blob_size (const std::string &path, std::uint64_t &size) const = 0;
  // A storage reading the blob.
  virtual orvn_error_t open_reading_storage (const std::string &path,
                                             std::unique_ptr<vx_abstract_storage> &storage) const = 0;

  // A storage writing the blob: with `replace` into a new file beside the
  // path that replaces the key's file when the storage finishes (and is
  // removed when it is destroyed unfinished).
  orvn_error_t open_writing_storage (const std::string &path, bool replace,
                                     std::unique_ptr<vx_abstract_storage> &storage) const;

protected:
  // A storage writing straight into `file`.
  virtual orvn_error_t open_file_writer (const std::string &file,
                                         std::unique_ptr<vx_abstract_storage> &storage) const = 0;
};

// The format of the blobs of a store of that kind.
const store_blob_format &store_blob_format_of_kind (int kind);
