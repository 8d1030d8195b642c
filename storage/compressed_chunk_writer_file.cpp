/*
 * Writes a compressed chunk file through one stdio stream. open either reuses an existing regular
 * file in place, zeroing its header area, or creates a new file, and leaves the stream just past
 * the 128-byte header area. write_chunk appends each chunk as a 16-byte size prefix followed by
 * its packed bytes. write_header cuts the file at the current position and writes the record at
 * offset 0. finish closes the stream and reports any earlier write error.
 */
#include "storage/compressed_chunk_writer_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_system.h"
#include "foundation/folder_creation.h"
#include "foundation/packed_buffer.h"
#include "storage/storage_status.h"

namespace
{
// Little-endian: byte k holds bits 8k to 8k+7, so 0x0102 becomes 02 01 00 00 00 00 00 00.
void put_u64 (unsigned char *at, std::uint64_t value)
{
  for (int k = 0; k < 8; ++k)
    at[k] = static_cast<unsigned char> (value >> (8 * k));
}
}

compressed_chunk_writer_file::~compressed_chunk_writer_file ()
{
  if (stream)
    std::fclose (stream);
}

orvn_error_t compressed_chunk_writer_file::write_failure () const
{
  return storage_failure ("Can't write to file {}", path);
}

orvn_error_t compressed_chunk_writer_file::open (const std::string &path_)
{
  path = path_;
  orvn_error_t folder = create_folder_of_file (path);
  if (!folder.ok ())
    return folder;
  struct stat existing;
  // Only a regular file is reopened with "r+b"; any other case, including a missing path, falls
  // through to "wb".
  const bool regular_file = ::stat (path.c_str (), &existing) == 0 && S_ISREG (existing.st_mode);
  stream = regular_file ? open_file_utf8 (path.c_str (), "r+b") : nullptr;
  if (stream)
    {
      // The old header goes before anything else changes.
      const unsigned char blank[compressed_file_header_size] = {};
      // The flush pushes the zeros to the system before any chunk is written, so the old magic is
      // gone early.
      if (std::fwrite (blank, 1, sizeof blank, stream) != sizeof blank || std::fflush (stream) != 0)
        return write_failure ();
    }
  else
    stream = open_file_utf8 (path.c_str (), "wb");
  if (!stream)
    return storage_failure ("Can't open file {} for writing", path);
  // For a reused file this repeats the position the blank write left. For a new file it leaves a
  // gap before the first chunk, which reads back as zero bytes.
  if (std::fseek (stream, compressed_file_header_size, SEEK_SET) != 0)
    return write_failure ();
  return orvn_error_t ();
}

orvn_error_t compressed_chunk_writer_file::write_bytes (const void *data,
                                                        std::uint64_t n)
{
  // Success even without a stream, so a chunk with 0 packed bytes writes only its prefix.
  if (n == 0)
    return orvn_error_t ();
  if (!stream || std::fwrite (data, 1, n, stream) != n)
    return write_failure ();
  return orvn_error_t ();
}

orvn_error_t compressed_chunk_writer_file::write_chunk (
  const compressed_chunk_t &chunk)
{
  // The prefix is raw size at bytes 0 to 7, then packed size at bytes 8 to 15.
  unsigned char prefix[16];
  put_u64 (prefix, chunk.raw_size);
  put_u64 (prefix + 8, chunk.packed_size);
  orvn_error_t status = write_bytes (prefix, sizeof prefix);
  if (!status.ok ())
    return status;
  return write_bytes (chunk.data.get (), chunk.packed_size);
}

orvn_error_t compressed_chunk_writer_file::write_header (
  const compressed_file_info &info)
{
  packed_buffer record;
  info.write (record);
  // The record must stay under 128 bytes; a record of exactly 128 is refused.
  if (record.size >= compressed_file_header_size)
    return storage_failure ("Header for packed file is too large");
  if (!stream)
    return write_failure ();
  // What an older, longer file left after the chunks goes first.
  const long end = std::ftell (stream);
  // The flush puts buffered chunk bytes into the file before the cut, so the cut lands right after
  // the last chunk.
  if (end < 0 || std::fflush (stream) != 0 || ::ftruncate (fileno (stream), end) != 0
      || std::fseek (stream, 0, SEEK_SET) != 0)
    return write_failure ();
  return write_bytes (record.storage, record.size);
}

// Buffered bytes (the header above all, written last and small) reach the
// system only now; a full disk shows up here.
orvn_error_t compressed_chunk_writer_file::finish ()
{
  if (!stream)
    return orvn_error_t ();
  // ferror catches failed earlier writes. fclose then flushes the header and reports its own
  // failure. The stream is cleared so the destructor does not close it again.
  const bool failed_before = std::ferror (stream) != 0;
  const bool closed = std::fclose (stream) == 0;
  stream = nullptr;
  if (failed_before || !closed)
    return write_failure ();
  return orvn_error_t ();
}
