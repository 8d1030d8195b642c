/*
 * Reads or writes one file through a fully buffered C stream and counts the position itself. A
 * seek moves both the stream and the count. On a writing storage, finish closes the stream to
 * learn whether every buffered byte reached the file.
 */
#include "storage/vx_file_storage.h"

#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/path_text.h"
#include "storage/storage_status.h"

namespace
{
constexpr std::size_t stream_buffer_size = 1 << 20;
}

vx_file_storage::vx_file_storage (const char *path, bool for_reading)
  : file_path (path ? path : ""), writing (!for_reading)
{
  open (path, for_reading);
}

void vx_file_storage::open (const char *path, bool for_reading)
{
  if (!path)
    return;
  if (!for_reading)
    {
      std::string folder;
      folder_part (file_path, folder);
      // No folder is created when the path has no folder part; a folder that cannot be created
      // leaves the storage closed.
      if (!folder.empty () && folder != file_path
          && create_folders (folder.c_str (), true) < 0)
        return;
    }
  stream = open_file_utf8 (path, for_reading ? "rb" : "wb");
  if (!stream)
    return;
  // The buffer must outlive the stream, which uses it until fclose; setvbuf is called before any
  // transfer.
  stream_buffer = std::make_unique_for_overwrite<char[]> (stream_buffer_size);
  std::setvbuf (stream, stream_buffer.get (), _IOFBF, stream_buffer_size);
  if (for_reading)
    {
      const std::int64_t size = open_file_size (fileno (stream));
      // A negative size, which open_file_size gives for a file that is not regular, becomes all
      // bits set.
      total = size >= 0 ? static_cast<std::uint64_t> (size) : ~0ull;
    }
}

vx_file_storage::~vx_file_storage ()
{
  if (stream)
    std::fclose (stream);
}

std::any vx_file_storage::save_position (std::uint64_t offset) const
{
  return std::uint64_t (at + offset);
}

bool vx_file_storage::seek_to (std::uint64_t target)
{
  // fseeko takes a signed off_t, so a target past INT64_MAX is refused; at changes only when the
  // seek succeeds.
  if (target > static_cast<std::uint64_t> (INT64_MAX)
      || fseeko (stream, static_cast<off_t> (target), SEEK_SET) != 0)
    return false;
  at = target;
  return true;
}

bool vx_file_storage::restore_position (const std::any *mark)
{
  if (!stream)
    return false;
  if (!mark)
    throw std::bad_any_cast ();
  return seek_to (std::any_cast<std::uint64_t> (*mark));
}

std::uint64_t vx_file_storage::remaining ()
{
  return at < total ? total - at : 0;
}

std::uint64_t vx_file_storage::write (const void *data, std::uint64_t n)
{
  if (!stream)
    return 0;
  const std::uint64_t written = std::fwrite (data, 1, n, stream);
  at += written;
  return written;
}

std::uint64_t vx_file_storage::read (void *buffer, std::uint64_t n)
{
  if (!stream)
    return 0;
  const std::uint64_t got = std::fread (buffer, 1, n, stream);
  at += got;
  return got;
}

bool vx_file_storage::skip (std::uint64_t n)
{
  if (!stream)
    return false;
  return seek_to (at + n);
}

// Bytes the stream still buffers reach the file only when it is flushed:
// a full disk is seen here, not in write.
orvn_error_t vx_file_storage::finish ()
{
  if (!writing || !stream)
    return outcome;
  // ferror is read before fclose flushes the buffer, and either failure sets the outcome. The
  // stream is cleared so the destructor does not close it a second time.
  const bool failed_before = std::ferror (stream) != 0;
  const bool closed = std::fclose (stream) == 0;
  stream = nullptr;
  if (failed_before || !closed)
    outcome = storage_failure_printf ("Cannot write to file %s", file_path.c_str ());
  return outcome;
}
