#pragma once

// The header record of a compressed chunk file and its byte form. The file
// begins with a header area of 128 bytes holding the record at offset 0
// (zero bytes behind it); the chunks follow back to back. All integers are
// little-endian:
//   u32 magic, u64 L1, L1 bytes version name, u64 L2, L2 bytes archiver
//   name, u64 original size, u64 compressed size, u64 chunk count, u32 magic.
// A value type; the name tables behind parse are built once, thread-safe.

#include <cstdint>
#include <string>

#include "foundation/error_record.h"
#include "storage/archiver.h"

class packed_buffer;

inline constexpr std::uint32_t compressed_file_magic = 0xC93BC756;
inline constexpr std::uint64_t compressed_file_header_size = 128;

struct compressed_file_info
{
  // Index of the format version name: 0 = "m204".
  std::int32_t version = 0;
  // Default: one past the last archiver type, so no archiver.
  std::int32_t archiver_type = archiver_type_count;
  // Sum of the raw sizes of all chunks: the stream's length.
  std::uint64_t original_size = 0;
  // Sum of the packed sizes (chunk prefixes and header area not counted).
  std::uint64_t compressed_size = 0;
  std::uint64_t chunk_count = 0;

  // Appends the record at the buffer's cursor.
  void write (packed_buffer &buffer) const;
  // Reads the record from the buffer's cursor; the first failed check ends
  // it with its message. A name is read only when it lies within the buffer.
  orvn_error_t parse (packed_buffer &buffer);
};

// "m204" for 0; "" for any other index.
const char *compressed_file_version_name (std::int32_t version);

// Reads a u32 and tells whether it is the magic number.
bool check_compressed_file_magic (packed_buffer &buffer);

// Reads a u64 length and that many bytes into `out`. Fails, consuming
// nothing, when the length field or the bytes run past the buffer's end.
bool read_length_prefixed_string (packed_buffer &buffer, std::string &out);
