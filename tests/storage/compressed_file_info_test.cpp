/*
 * Checks the header record that compressed_file_info writes into a packed_buffer and parses back.
 * write gives 56 little-endian bytes: leading magic, length-prefixed version and archiver names,
 * three u64 fields and a trailing magic. parse takes the record zero-padded to
 * compressed_file_header_size as on disk. Damaged records must fail with the message of the first
 * check that meets the damage, in record order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "foundation/packed_buffer.h"
#include "storage/compressed_file_info.h"

namespace
{
compressed_file_info sample_info ()
{
  compressed_file_info info;
  info.archiver_type = archiver_type_zstd;
  // Every byte differs, so the expected bytes 8, 7, ..., 1 show the fields are stored lowest byte
  // first.
  info.original_size = 0x0102030405060708ull;
  info.compressed_size = 77;
  info.chunk_count = 3;
  return info;
}

std::vector<unsigned char> header_bytes (const compressed_file_info &info)
{
  packed_buffer buffer;
  info.write (buffer);
  return std::vector<unsigned char> (buffer.storage,
                                     buffer.storage + buffer.size);
}

orvn_error_t parse_bytes (const std::vector<unsigned char> &bytes,
                          compressed_file_info &info)
{
  packed_buffer buffer;
  buffer.resize (bytes.size ());
  // An empty vector gives a zero-size buffer with nothing copied; otherwise the buffer holds
  // exactly the bytes, with no padding unless the caller added it.
  if (!bytes.empty ())
    std::memcpy (buffer.storage, bytes.data (), bytes.size ());
  return info.parse (buffer);
}

void put_u64 (std::vector<unsigned char> &bytes, std::size_t at,
              std::uint64_t value)
{
  for (int k = 0; k < 8; ++k)
    bytes[at + k] = static_cast<unsigned char> (value >> (8 * k));
}
}

TEST (compressed_file_info, record_layout_with_m204_and_zstd_is_56_bytes)
{
  const auto bytes = header_bytes (sample_info ());
  // 4 + 12 + 12 + 8 + 8 + 8 + 4 = 56 bytes; each name is an 8-byte length followed by that many
  // characters.
  const std::vector<unsigned char> expected = {
    0x56, 0xC7, 0x3B, 0xC9,                         // magic
    4,    0,    0,    0,    0,   0,   0,   0,   'm', '2', '0', '4', // version
    4,    0,    0,    0,    0,   0,   0,   0,   'z', 's', 't', 'd', // archiver
    8,    7,    6,    5,    4,   3,   2,   1,     // original size
    77,   0,    0,    0,    0,   0,   0,   0,     // compressed size
    3,    0,    0,    0,    0,   0,   0,   0,     // chunk count
    0x56, 0xC7, 0x3B, 0xC9,                         // magic
  };
  EXPECT_EQ (bytes, expected);
}

TEST (compressed_file_info, parses_what_it_writes_in_a_zero_padded_area)
{
  for (std::int32_t type :
       { archiver_type_none, archiver_type_zlib, archiver_type_zstd })
    {
      compressed_file_info written = sample_info ();
      written.archiver_type = type;
      auto bytes = header_bytes (written);
      // Zeros pad the record to the full header area; the version name m204 parses as version 0.
      bytes.resize (compressed_file_header_size, 0);
      compressed_file_info read;
      const orvn_error_t status = parse_bytes (bytes, read);
      ASSERT_TRUE (status.ok ()) << status.message;
      EXPECT_EQ (read.version, 0);
      EXPECT_EQ (read.archiver_type, type);
      EXPECT_EQ (read.original_size, written.original_size);
      EXPECT_EQ (read.compressed_size, written.compressed_size);
      EXPECT_EQ (read.chunk_count, written.chunk_count);
    }
}

TEST (compressed_file_info, damaged_records_fail_with_the_first_failed_check)
{
  struct damage
  {
    const char *name;
    std::function<void (std::vector<unsigned char> &)> apply;
    const char *message;
  };
  // 4 + 12 + 12 + 3 * 8 = 52.
  const std::size_t tail = 52; // offset of the trailing magic
  // The version name starts at 12, so the length compressed_file_header_size - 11 ends one byte
  // past a 128-byte area: 12 + 117 = 129. Cuts at 30, 38 and 46 fall inside the fields at 28, 36
  // and 44.
  const damage damages[] = {
    { "leading magic", [] (auto &b) { b[0] ^= 1; },
      "Invalid compressed file: magic number is incorrect" },
    { "version in upper case", [] (auto &b) { b[12] = 'M'; },
      "Invalid compressed file: unknown version 'M204'" },
    { "version length beyond the area",
      [] (auto &b) { put_u64 (b, 4, 0xFFFFFFFFFFFFFFF0ull); },
      "Invalid compressed file: unknown version ''" },
    { "version length just past the area",
      [] (auto &b) { put_u64 (b, 4, compressed_file_header_size - 11); },
      "Invalid compressed file: unknown version ''" },
    { "archiver in upper case", [] (auto &b) { b[24] = 'Z'; },
      "Invalid compressed file: unknown type 'Zstd'" },
    { "archiver length beyond the area",
      [] (auto &b) { put_u64 (b, 16, 1ull << 40); },
      "Invalid compressed file: unknown type ''" },
    { "empty archiver name",
      [] (auto &b) {
        // A zero length with the four name bytes removed keeps later fields in place. The record
        // is then 52 bytes, so it stays unpadded, and the type check fails first.
        put_u64 (b, 16, 0);
        b.erase (b.begin () + 24, b.begin () + 28);
      },
      "Invalid compressed file: unknown type ''" },
    { "cut inside the original size", [] (auto &b) { b.resize (30); },
      "Invalid compressed file: can't get file original size" },
    { "cut inside the compressed size", [] (auto &b) { b.resize (38); },
      "Invalid compressed file: can't get file compressed size" },
    { "cut inside the chunk count", [] (auto &b) { b.resize (46); },
      "Invalid compressed file: can't get chunk count" },
    { "cut inside the trailing magic", [=] (auto &b) { b.resize (tail + 2); },
      "Invalid compressed file: magic number is incorrect" },
    { "trailing magic", [=] (auto &b) { b[tail + 3] = 0; },
      "Invalid compressed file: magic number is incorrect" },
  };
  for (const damage &d : damages)
    {
      SCOPED_TRACE (d.name);
      auto bytes = header_bytes (sample_info ());
      d.apply (bytes);
      // Records still 56 bytes long are padded; shortened ones stay short, so parse runs out of
      // bytes.
      if (bytes.size () >= 56)
        bytes.resize (compressed_file_header_size, 0);
      compressed_file_info read;
      const orvn_error_t status = parse_bytes (bytes, read);
      EXPECT_FALSE (status.ok ());
      EXPECT_EQ (status.message, d.message);
    }
}
