/*
 * Provides the two blob encodings a separate-files store uses: plain, where a key's file holds its
 * bytes, and packed, where the file is a compressed chunk file read and written through packed
 * storages. store_blob_format_of_kind hands out one static instance of each by kind. The shared
 * open_writing_storage reserves a temporary beside the target when replacing, then calls each
 * format's open_file_writer hook to open the actual writer. The packed write_blob is built on it,
 * while the plain one writes directly.
 */
#include "storage/store_blob_format.h"

#include <cstdio>
#include <string_view>

#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/platform/atomic_file_write.h"
#include "foundation/platform/unique_descriptor.h"
#include "storage/compressed_chunk_reader_file.h"
#include "storage/compressed_chunk_writer_file.h"
#include "storage/project_data_store_info.h"
#include "storage/replacing_file_storage.h"
#include "storage/storage_status.h"
#include "storage/vx_file_storage.h"
#include "storage/vx_packed_file_read_storage.h"
#include "storage/vx_packed_file_write_storage.h"

// With `replace` set, the data goes to a temporary beside `path`, and the returned
// replacing_file_storage carries both names. Without it, the writer opens `path` itself, as it
// does inside a transaction folder.
orvn_error_t store_blob_format::open_writing_storage (const std::string &path, bool replace,
                                                      std::unique_ptr<vx_abstract_storage> &storage) const
{
  std::string file = path;
  if (replace)
    {
      orvn_error_t status = create_folder_of_file (path);
      if (!status.ok ())
        return status;
      // The descriptor only reserves the temporary's name and is closed when the block ends;
      // `file` now names the temporary.
      unique_descriptor reserved (create_temporary_beside (path, file));
      if (reserved.fd < 0)
        return storage_failure_printf ("Cannot open file %s for writing", path.c_str ());
    }
  std::unique_ptr<vx_abstract_storage> inner;
  orvn_error_t status = open_file_writer (file, inner);
  if (!status.ok ())
    {
      // If the writer fails to open, the reserved temporary is removed so that none is left beside
      // the target.
      if (replace)
        remove_file (file.c_str ());
      return status;
    }
  if (replace)
    storage = std::make_unique<replacing_file_storage> (std::move (inner), file, path);
  else
    storage = std::move (inner);
  return orvn_error_t ();
}

namespace
{

// The bytes of the blob are the file's bytes.
class plain_blob_format final : public store_blob_format
{
public:
  orvn_error_t write_blob (const std::string &path, bool replace, const void *data, std::uint64_t size) const override
  {
    orvn_error_t status = create_folder_of_file (path);
    if (!status.ok ())
      return status;
    // Replacing writes go through write_file_atomically; the others write straight to the given
    // path.
    return replace ? write_replacing (path, data, size) : write_in_place (path, data, size);
  }

  orvn_error_t read_blob (const std::string &path, void *buffer, std::uint64_t size) const override
  {
    FILE *file = open_file_utf8 (path.c_str (), "rb");
    if (!file)
      return storage_failure_printf ("Cannot open file %s for reading", path.c_str ());
    // fread with a zero size reads nothing and returns 0, so an empty blob counts as read without
    // calling it.
    const bool read = size == 0 || std::fread (buffer, size, 1, file) == 1;
    close_file (&file);
    if (!read)
      return storage_failure_printf ("Cannot read from file %s", path.c_str ());
    return orvn_error_t ();
  }

  orvn_error_t blob_size (const std::string &path, std::uint64_t &size) const override
  {
    // The file's size is reported without any failure status, so callers check that the file
    // exists first.
    size = static_cast<std::uint64_t> (path_file_size (path.c_str ()));
    return orvn_error_t ();
  }

  orvn_error_t open_reading_storage (const std::string &path,
                                     std::unique_ptr<vx_abstract_storage> &storage) const override
  {
    storage = std::make_unique<vx_file_storage> (path.c_str (), true);
    return orvn_error_t ();
  }

protected:
  orvn_error_t open_file_writer (const std::string &file, std::unique_ptr<vx_abstract_storage> &storage) const override
  {
    storage = std::make_unique<vx_file_storage> (file.c_str (), false);
    return orvn_error_t ();
  }

private:
  static orvn_error_t write_replacing (const std::string &path, const void *data, std::uint64_t size)
  {
    const int result = write_file_atomically (path, std::string_view (static_cast<const char *> (data), size));
    // A result of -1 is reported as an open failure, and any other nonzero result as a write
    // failure.
    if (result == -1)
      return storage_failure_printf ("Cannot open file %s for writing", path.c_str ());
    if (result != 0)
      return storage_failure_printf ("Cannot write to file %s", path.c_str ());
    return orvn_error_t ();
  }

  static orvn_error_t write_in_place (const std::string &path, const void *data, std::uint64_t size)
  {
    FILE *file = open_file_utf8 (path.c_str (), "wb");
    if (!file)
      return storage_failure_printf ("Cannot open file %s for writing", path.c_str ());
    const bool written = size == 0 || std::fwrite (data, size, 1, file) == 1;
    // The file is closed before `written` is checked, so it is closed on every path, and a failed
    // close also counts as a write failure.
    if (!close_file_checked (&file) || !written)
      return storage_failure_printf ("Cannot write to file %s", path.c_str ());
    return orvn_error_t ();
  }
};

// The blob is a compressed chunk file; reads and writes go through the
// packed storages.
class packed_blob_format final : public store_blob_format
{
public:
  // Whether to replace is settled by open_writing_storage. The blob counts as written only after a
  // full-length write and a successful finish.
  orvn_error_t write_blob (const std::string &path, bool replace, const void *data, std::uint64_t size) const override
  {
    std::unique_ptr<vx_abstract_storage> storage;
    orvn_error_t status = open_writing_storage (path, replace, storage);
    if (!status.ok ())
      return status;
    if (storage->write (data, size) != size)
      return storage_failure_printf ("Cannot write to file %s", path.c_str ());
    return storage->finish ();
  }

  orvn_error_t read_blob (const std::string &path, void *buffer, std::uint64_t size) const override
  {
    std::unique_ptr<vx_abstract_storage> storage;
    orvn_error_t status = open_reading_storage (path, storage);
    if (!status.ok ())
      return status;
    // A short read fails; otherwise the result of finish decides the outcome.
    if (storage->read (buffer, size) != size)
      return storage_failure_printf ("Cannot read from file %s", path.c_str ());
    return storage->finish ();
  }

  orvn_error_t blob_size (const std::string &path, std::uint64_t &size) const override
  {
    // Only the header is read, and the size reported is the one it records rather than the file's
    // size.
    compressed_chunk_reader_file reader;
    compressed_file_info header;
    orvn_error_t status = reader.open (path);
    if (status.ok ())
      status = reader.read_header (header);
    if (status.ok ())
      size = header.original_size;
    return status;
  }

  orvn_error_t open_reading_storage (const std::string &path,
                                     std::unique_ptr<vx_abstract_storage> &storage) const override
  {
    auto reader = std::make_unique<compressed_chunk_reader_file> ();
    orvn_error_t status = reader->open (path);
    if (!status.ok ())
      return status;
    storage = std::make_unique<vx_packed_file_read_storage> (
      flexible_ptr<compressed_chunk_reader> (std::unique_ptr<compressed_chunk_reader> (std::move (reader))));
    return orvn_error_t ();
  }

protected:
  orvn_error_t open_file_writer (const std::string &file, std::unique_ptr<vx_abstract_storage> &storage) const override
  {
    auto writer = std::make_unique<compressed_chunk_writer_file> ();
    orvn_error_t status = writer->open (file);
    if (!status.ok ())
      return status;
    storage = std::make_unique<vx_packed_file_write_storage> (
      flexible_ptr<compressed_chunk_writer> (std::unique_ptr<compressed_chunk_writer> (std::move (writer))));
    return orvn_error_t ();
  }
};

}

// Each format is a function-local static, so all stores of a format share one instance at a fixed
// address. Any kind that is not packed gets the plain format.
const store_blob_format &store_blob_format_of_kind (int kind)
{
  static const plain_blob_format plain;
  static const packed_blob_format packed;
  if (project_data_store_is_packed (kind))
    return packed;
  return plain;
}
