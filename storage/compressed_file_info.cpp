/*
 * Converts compressed_file_info to and from its byte record in a packed_buffer. write appends the
 * magic, the version and archiver names as length-prefixed strings, the three u64 counts, and the
 * magic again. parse reads the same fields in the same order. It maps each name back to its index
 * through lookup tables built once from the name functions, and stops with a message at the first
 * missing, unknown or mismatched field.
 */
#include "storage/compressed_file_info.h"

#include <cstring>
#include <unordered_map>

#include "foundation/packed_buffer.h"
#include "storage/storage_status.h"

namespace
{
using name_table = std::unordered_map<std::string, std::int32_t>;

name_table make_table (const char *(*name_of) (std::int32_t),
                       std::int32_t count)
{
  name_table table;
  // Indices with an empty name get no entry, so they can never be parsed. For a duplicate name,
  // emplace keeps the lower index.
  for (std::int32_t index = 0; index < count; ++index)
    if (*name_of (index) != '\0')
      table.emplace (name_of (index), index);
  return table;
}

// The index of `name`, or -1. Exact, case-sensitive comparison.
std::int32_t find_name (const name_table &table, const std::string &name)
{
  const auto found = table.find (name);
  return found == table.end () ? -1 : found->second;
}

const name_table &version_names ()
{
  // A count of 1 covers only version 0. The function-local static is built once, and its
  // initialization is thread-safe under C++11.
  static const name_table table = make_table (compressed_file_version_name, 1);
  return table;
}

const name_table &archiver_names ()
{
  static const name_table table
    = make_table (archiver_type_name, archiver_type_count);
  return table;
}

void append_name (packed_buffer &buffer, const char *name)
{
  // The length goes first as an int64, then the bytes with no terminator.
  const std::uint64_t length = std::strlen (name);
  buffer.append_int64 (static_cast<std::int64_t> (length));
  buffer.append_bytes (name, length);
}

// Reads a length-prefixed name and stores its index; an unknown name, or one
// that runs past the buffer, fails with `unknown` quoting what was read.
orvn_error_t read_name (packed_buffer &buffer, const name_table &table,
                        std::int32_t &index, const char *unknown)
{
  std::string name;
  std::int32_t found = -1;
  // If the string cannot be read, name stays empty and the message quotes it that way.
  if (read_length_prefixed_string (buffer, name))
    found = find_name (table, name);
  if (found < 0)
    return storage_failure (unknown, name);
  // index is written only on success, so a failed parse leaves it unchanged.
  index = found;
  return orvn_error_t ();
}

bool read_u64 (packed_buffer &buffer, std::uint64_t &value)
{
  std::int64_t raw;
  if (!buffer.read_int64 (raw))
    return false;
  // The int64's bits are kept as they are, so -1 reads as 2^64 - 1.
  value = static_cast<std::uint64_t> (raw);
  return true;
}
}

const char *compressed_file_version_name (std::int32_t version)
{
  return version == 0 ? "m204" : "";
}

bool check_compressed_file_magic (packed_buffer &buffer)
{
  std::int32_t magic;
  return buffer.read_int32 (magic)
         && static_cast<std::uint32_t> (magic) == compressed_file_magic;
}

bool read_length_prefixed_string (packed_buffer &buffer, std::string &out)
{
  const std::uint64_t start = buffer.position;
  std::uint64_t length;
  if (!read_u64 (buffer, length))
    return false;
  // Comparing with remaining() avoids overflow from a huge length. For example, a length of 10
  // with 6 bytes left fails, and position returns to before the length field.
  if (length > buffer.remaining ())
    {
      buffer.position = start;
      return false;
    }
  out.assign (reinterpret_cast<const char *> (buffer.storage)
                + buffer.position,
              length);
  buffer.position += length;
  return true;
}

void compressed_file_info::write (packed_buffer &buffer) const
{
  buffer.append_int32 (static_cast<std::int32_t> (compressed_file_magic));
  // Any version other than 0 writes an empty name of length 0. The version table has no entry for
  // it, so parse would reject it.
  append_name (buffer, compressed_file_version_name (version));
  append_name (buffer, archiver_type_name (archiver_type));
  buffer.append_int64 (static_cast<std::int64_t> (original_size));
  buffer.append_int64 (static_cast<std::int64_t> (compressed_size));
  buffer.append_int64 (static_cast<std::int64_t> (chunk_count));
  // The trailing magic lets parse notice a record that is cut short or whose lengths are off.
  buffer.append_int32 (static_cast<std::int32_t> (compressed_file_magic));
}

orvn_error_t compressed_file_info::parse (packed_buffer &buffer)
{
  if (!check_compressed_file_magic (buffer))
    return storage_failure (
      "Invalid compressed file: magic number is incorrect");
  // Each field is stored as soon as it is parsed. After a failure, the earlier fields hold the new
  // values and the later ones keep their old values.
  orvn_error_t status
    = read_name (buffer, version_names (), version,
                 "Invalid compressed file: unknown version '{}'");
  if (!status.ok ())
    return status;
  status = read_name (buffer, archiver_names (), archiver_type,
                      "Invalid compressed file: unknown type '{}'");
  if (!status.ok ())
    return status;
  if (!read_u64 (buffer, original_size))
    return storage_failure (
      "Invalid compressed file: can't get file original size");
  if (!read_u64 (buffer, compressed_size))
    return storage_failure (
      "Invalid compressed file: can't get file compressed size");
  if (!read_u64 (buffer, chunk_count))
    return storage_failure ("Invalid compressed file: can't get chunk count");
  if (!check_compressed_file_magic (buffer))
    return storage_failure (
      "Invalid compressed file: magic number is incorrect");
  return orvn_error_t ();
}
