/*
 * Reads a chunk file in order through one stdio stream. open records the path and the file size.
 * read_header rewinds, parses and checks the header, and sets the counters for the whole file.
 * Each read_chunk reads a 16-byte prefix and checks its sizes against those counters and the bytes
 * left in the file before it allocates and reads the packed bytes. offset counts the bytes
 * consumed, so a prefix that claims more than the file holds is refused without a read or an
 * allocation.
 */
#include "storage/compressed_chunk_reader_file.h"

#include "foundation/file_system.h"
#include "foundation/packed_buffer.h"
#include "storage/chunk_file_settings.h"
#include "storage/storage_status.h"

namespace
{
constexpr std::uint64_t chunk_prefix_size = 16;

std::uint64_t get_u64 (const unsigned char *at)
{
  std::uint64_t value = 0;
  // Little-endian: the byte at index 7 is shifted in first, so the bytes 01 00 00 00 00 00 00 00
  // give 1.
  for (int k = 7; k >= 0; --k)
    value = value << 8 | at[k];
  return value;
}

// Chunks of at most `limit` bytes needed to hold `bytes` of the stream,
// rounded up.
std::uint64_t chunks_for (std::uint64_t bytes, std::uint64_t limit)
{
  // Example: 25 MiB with a 10 MiB limit gives 2 plus 1 for the remainder, so 3 chunks; 0 bytes
  // gives 0.
  return bytes / limit + (bytes % limit != 0);
}
}

compressed_chunk_reader_file::~compressed_chunk_reader_file ()
{
  if (stream)
    std::fclose (stream);
}

orvn_error_t compressed_chunk_reader_file::read_failure () const
{
  return storage_failure ("Can't read from file {}", path);
}

orvn_error_t compressed_chunk_reader_file::open (const std::string &path_)
{
  path = path_;
  stream = open_file_utf8 (path.c_str (), "rb");
  if (!stream)
    return storage_failure ("Can't open file {} for reading", path);
  const std::int64_t size = open_file_size (fileno (stream));
  if (size >= 0)
    file_size = static_cast<std::uint64_t> (size);
  return orvn_error_t ();
}

orvn_error_t compressed_chunk_reader_file::read_bytes (void *buffer,
                                                       std::uint64_t n)
{
  if (n == 0)
    return orvn_error_t ();
  if (!stream || std::fread (buffer, 1, n, stream) != n)
    return read_failure ();
  offset += n;
  return orvn_error_t ();
}

orvn_error_t compressed_chunk_reader_file::read_header (
  compressed_file_info &info)
{
  if (!stream || std::fseek (stream, 0, SEEK_SET) != 0)
    return read_failure ();
  offset = 0;
  // The limit is stored here, so a settings change made after read_header does not affect this
  // file's chunks.
  chunk_limit = get_chunk_file_settings ().chunk_size;
  packed_buffer area;
  area.resize (compressed_file_header_size);
  orvn_error_t status = read_bytes (area.storage, area.size);
  if (!status.ok ())
    return status;
  status = info.parse (area);
  if (!status.ok ())
    return status;
  status = check_header (info);
  if (!status.ok ())
    return status;
  archiver_type = info.archiver_type;
  single_chunk = info.chunk_count == 1;
  chunks_left = info.chunk_count;
  raw_bytes_left = info.original_size;
  return orvn_error_t ();
}

// Every chunk takes at least its prefix, and holds at most one chunk of the
// stream.
orvn_error_t compressed_chunk_reader_file::check_header (
  const compressed_file_info &info) const
{
  const std::uint64_t body = file_size - compressed_file_header_size;
  // Each chunk needs at least its 16-byte prefix, so a count above body / 16 cannot fit in the
  // file.
  if (info.chunk_count > body / chunk_prefix_size)
    return storage_failure ("Invalid compressed file: can't get chunk count");
  // Example: an original_size of 25 MiB with a 10 MiB limit needs 3 chunks, so a header declaring
  // 2 is refused.
  if (chunks_for (info.original_size, chunk_limit) > info.chunk_count)
    return storage_failure (
      "Invalid compressed file: can't get file original size");
  return orvn_error_t ();
}

// Only a file of one chunk holds an empty one: the stream written in one
// piece. Among several, an empty chunk would read as the end of the data.
bool compressed_chunk_reader_file::chunk_sizes_fit (
  std::uint64_t raw_size, std::uint64_t packed_size) const
{
  if (raw_size > chunk_limit || raw_size > raw_bytes_left)
    return false;
  if (raw_size == 0 && !single_chunk)
    return false;
  // The last chunk must carry exactly the bytes still owed, so the raw sizes add up to
  // original_size.
  if (chunks_left == 1 && raw_size != raw_bytes_left)
    return false;
  if (packed_size > archiver_packed_size_limit (archiver_type, raw_size))
    return false;
  // offset <= file_size is tested first so that file_size - offset cannot wrap.
  return offset <= file_size && packed_size <= file_size - offset;
}

orvn_error_t compressed_chunk_reader_file::read_chunk (
  compressed_chunk_t &chunk)
{
  if (chunks_left == 0)
    return read_failure ();
  unsigned char prefix[chunk_prefix_size];
  orvn_error_t status = read_bytes (prefix, sizeof prefix);
  if (!status.ok ())
    return status;
  const std::uint64_t raw_size = get_u64 (prefix);
  const std::uint64_t packed_size = get_u64 (prefix + 8);
  if (!chunk_sizes_fit (raw_size, packed_size))
    return read_failure ();
  chunk.raw_size = raw_size;
  chunk.packed_size = packed_size;
  chunk.data = make_byte_array (packed_size);
  status = read_bytes (chunk.data.get (), packed_size);
  if (!status.ok ())
    return status;
  // The counters move only after a whole chunk has been read; a failed read leaves them unchanged.
  --chunks_left;
  raw_bytes_left -= raw_size;
  return orvn_error_t ();
}
