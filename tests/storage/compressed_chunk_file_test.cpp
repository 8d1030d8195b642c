/*
 * Checks chunk files on disk from both ends. Helpers write a stream through
 * vx_packed_file_write_storage over compressed_chunk_writer_file, or lay chunks down one at a time
 * with write_chunk, write_header and finish, then read the file back through
 * vx_packed_file_read_storage in 64 KiB pieces. Little-endian u64 helpers inspect the raw bytes: a
 * header record at offset 0, zero padding up to 128, then per chunk a 16-byte prefix of raw and
 * packed size followed by the packed bytes. Damaged copies of one intact file must fail with exact
 * messages, and the chunk-size setting changes both how streams are split and which chunks a
 * reader accepts.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include <fmt/core.h>
#include <zstd.h>

#include "foundation/file_system.h"
#include "storage/compressed_chunk_reader_file.h"
#include "storage/compressed_chunk_writer_file.h"
#include "storage/vx_packed_file_read_storage.h"
#include "storage/vx_packed_file_write_storage.h"
#include "support/temp_folder.h"
#include "tests/storage/scoped_chunk_file_settings.h"
#include "tests/storage/test_bytes.h"

namespace
{
// compressed_file_chunk_size under a shorter name; the clamping case shows it is the upper bound
// of the chunk_size setting.
constexpr std::uint64_t mib10 = compressed_file_chunk_size;

// Folds bytes from at + 7 down to at, so bytes 8, 7, 6, 5, 4, 3, 2, 1 give 0x0102030405060708; at
// + 8 must stay within bytes.
std::uint64_t get_u64 (const std::string &bytes, std::size_t at)
{
  std::uint64_t value = 0;
  for (int k = 7; k >= 0; --k)
    value = value << 8 | static_cast<unsigned char> (bytes[at + k]);
  return value;
}

// Inverse of get_u64: overwrites the eight bytes at at, lowest byte first, without resizing bytes.
void put_u64 (std::string &bytes, std::size_t at, std::uint64_t value)
{
  for (int k = 0; k < 8; ++k)
    bytes[at + k] = static_cast<char> (value >> (8 * k));
}

// Offset of chunk k's prefix in the bytes of a chunk file.
std::size_t chunk_offset (const std::string &bytes, int k)
{
  // Chunk 0 starts right after the header area; each later chunk adds a 16-byte prefix plus the
  // packed size read at prefix offset 8.
  std::size_t at = compressed_file_header_size;
  for (; k > 0; --k)
    at += 16 + get_u64 (bytes, at + 8);
  return at;
}

// Writes a stream through a packed write storage into a chunk file.
orvn_error_t write_file (const std::string &path,
                         const std::vector<unsigned char> &stream,
                         int archiver_type)
{
  // The sink is opened before the storage takes it over, so an open failure, such as a folder that
  // can't be created, returns before any storage is built.
  auto sink = std::make_unique<compressed_chunk_writer_file> ();
  orvn_error_t status = sink->open (path);
  if (!status.ok ())
    return status;
  vx_packed_file_write_storage storage (
    flexible_ptr<compressed_chunk_writer> (std::move (sink)), archiver_type);
  // The status returned is finish's, which covers writes that only reach the disk when the file is
  // closed, as the full-disk case expects.
  storage.write (stream.data (), stream.size ());
  return storage.finish ();
}

// Writes chunks of the given raw sizes directly: small files of several
// chunks. The stream is the chunks' bytes in order.
std::vector<unsigned char> write_small_chunks (
  const std::string &path, int archiver_type,
  const std::vector<std::uint64_t> &sizes)
{
  // Skips the storage's splitting: each size becomes exactly one chunk, so files can hold chunks
  // smaller than the chunk size in any order of sizes.
  auto packer = make_archiver (archiver_type);
  compressed_chunk_writer_file file;
  EXPECT_TRUE (file.open (path).ok ());
  compressed_file_info info;
  info.archiver_type = archiver_type;
  std::vector<unsigned char> stream;
  for (std::size_t k = 0; k < sizes.size (); ++k)
    {
      // Seeding with the chunk index gives every chunk different bytes, so swapped or repeated
      // chunks would not reproduce stream.
      const auto piece = sample_bytes (sizes[k], static_cast<unsigned> (k));
      stream.insert (stream.end (), piece.begin (), piece.end ());
      const compressed_chunk_t chunk
        = packer->compress (piece.data (), piece.size ());
      EXPECT_TRUE (file.write_chunk (chunk).ok ());
      // The header totals come from the chunks themselves, which is what readers check the chunks
      // against.
      info.original_size += chunk.raw_size;
      info.compressed_size += chunk.packed_size;
    }
  info.chunk_count = sizes.size ();
  // The header is written only after all chunks, once count and totals are known.
  EXPECT_TRUE (file.write_header (info).ok ());
  EXPECT_TRUE (file.finish ().ok ());
  return stream;
}

// If open fails, bytes stays empty and status is open's; otherwise status is finish's.
struct read_outcome
{
  std::vector<unsigned char> bytes;
  orvn_error_t status;
};

// Reads a chunk file through a packed read storage in 64 KiB pieces.
read_outcome read_file (const std::string &path)
{
  read_outcome outcome;
  auto source = std::make_unique<compressed_chunk_reader_file> ();
  outcome.status = source->open (path);
  if (!outcome.status.ok ())
    return outcome;
  vx_packed_file_read_storage storage (
    flexible_ptr<compressed_chunk_reader> (std::move (source)));
  std::vector<unsigned char> piece (1 << 16);
  for (;;)
    {
      const std::uint64_t got = storage.read (piece.data (), piece.size ());
      outcome.bytes.insert (outcome.bytes.end (), piece.begin (),
                            piece.begin () + got);
      // A short read ends the loop whether it came from the end or from a failure; finish then
      // decides the status. A stream of an exact multiple of 65536 bytes ends with a read of 0.
      if (got < piece.size ())
        break;
    }
  outcome.status = storage.finish ();
  return outcome;
}
}

TEST (compressed_chunk_file, header_area_and_first_chunk_on_disk)
{
  temp_folder folder;
  // Nothing here creates the folders deep and er, so opening for writing must create them.
  const std::string path = folder / "deep/er/key.bin";
  const auto stream = sample_bytes (100);
  ASSERT_TRUE (write_file (path, stream, archiver_type_zstd).ok ());
  const std::string bytes = read_whole_file (path.c_str ());
  // The 128-byte header area, the 16-byte prefix of the only chunk and at least one packed byte.
  ASSERT_GT (bytes.size (), 144u);
  // Record layout: magic at 0, version name length at 4 and name at 12, archiver name length at 16
  // and name at 24, original size at 28, compressed size at 36, chunk count at 44, and the magic
  // again at 52.
  EXPECT_EQ (bytes.substr (0, 4), "\x56\xC7\x3B\xC9");
  EXPECT_EQ (bytes.substr (12, 4), "m204");
  EXPECT_EQ (bytes.substr (24, 4), "zstd");
  EXPECT_EQ (get_u64 (bytes, 28), 100u);
  EXPECT_EQ (get_u64 (bytes, 44), 1u);
  EXPECT_EQ (bytes.substr (52, 4), "\x56\xC7\x3B\xC9");
  // Bytes 56 to 127 zero-pad the header area up to the first chunk's prefix.
  EXPECT_EQ (bytes.substr (56, 72), std::string (72, '\0'));
  // The prefix holds the raw size at 128 and the packed size at 136; packed bytes start at 144.
  EXPECT_EQ (get_u64 (bytes, 128), 100u);
  const std::uint64_t packed = get_u64 (bytes, 136);
  // With one chunk the header's compressed size is that chunk's packed size, and the file ends
  // right after its packed bytes.
  EXPECT_EQ (get_u64 (bytes, 36), packed);
  EXPECT_EQ (bytes.size (), 144 + packed);
  EXPECT_EQ (read_file (path).bytes, stream);
}

TEST (compressed_chunk_file, empty_stream_is_one_empty_chunk)
{
  temp_folder folder;
  const std::string path = folder / "empty.bin";
  ASSERT_TRUE (write_file (path, {}, archiver_type_zstd).ok ());
  const std::string bytes = read_whole_file (path.c_str ());
  // An empty stream still makes one chunk with sizes 0 and no packed bytes: exactly the header
  // area plus one prefix.
  ASSERT_EQ (bytes.size (), 144u);
  EXPECT_EQ (get_u64 (bytes, 28), 0u);
  EXPECT_EQ (get_u64 (bytes, 44), 1u);
  EXPECT_EQ (get_u64 (bytes, 128), 0u);
  EXPECT_EQ (get_u64 (bytes, 136), 0u);
  const read_outcome outcome = read_file (path);
  // A sole empty chunk reads back as success, unlike an empty chunk among several in the damage
  // cases.
  EXPECT_TRUE (outcome.status.ok ()) << outcome.status.message;
  EXPECT_TRUE (outcome.bytes.empty ());
}

TEST (compressed_chunk_file, streams_round_trip_through_files)
{
  temp_folder folder;
  struct shape
  {
    int type;
    std::size_t size;
  };
  // 70000 zlib bytes span two 64 KiB reads; one byte past compressed_file_chunk_size with no
  // archiver goes beyond the default chunk size.
  const shape shapes[] = { { archiver_type_zlib, 70000 },
                           { archiver_type_none, mib10 + 1 } };
  for (const shape &s : shapes)
    {
      SCOPED_TRACE (s.size);
      // Every shape reuses one path, so each write must replace the previous file.
      const std::string path = folder / "stream.bin";
      const auto stream = sample_bytes (s.size);
      ASSERT_TRUE (write_file (path, stream, s.type).ok ());
      const read_outcome outcome = read_file (path);
      EXPECT_TRUE (outcome.status.ok ()) << outcome.status.message;
      EXPECT_EQ (outcome.bytes, stream);
    }
  const std::string path = folder / "small_chunks.bin";
  // Chunks of 1000, 20000, 1 and 500 bytes check that unequal and one-byte chunks are joined in
  // order.
  const auto stream
    = write_small_chunks (path, archiver_type_zstd, { 1000, 20000, 1, 500 });
  const read_outcome outcome = read_file (path);
  EXPECT_TRUE (outcome.status.ok ()) << outcome.status.message;
  EXPECT_EQ (outcome.bytes, stream);
}

TEST (compressed_chunk_file, damaged_files_fail_cleanly)
{
  struct damage
  {
    const char *name;
    std::function<void (std::string &)> apply;
    const char *message; // "{}" stands for the path
  };
  const char *cannot_read = "Can't read from file {}";
  // Each case damages a fresh copy of an intact three-chunk zstd file with raw sizes 1000, 20000
  // and 500. Offset 55 is the last magic byte, and 128 and 136 hold chunk 0's raw and packed
  // sizes. Three chunks hold at most 3 * mib10 raw bytes, so 3 * mib10 + 1 cannot fit.
  // ZSTD_compressBound (1000) + 1 exceeds anything zstd makes from chunk 0's 1000 bytes.
  const damage damages[] = {
    { "shorter than the header area", [] (auto &b) { b.resize (100); },
      cannot_read },
    { "empty file", [] (auto &b) { b.clear (); }, cannot_read },
    { "leading magic", [] (auto &b) { b[0] ^= 1; },
      "Invalid compressed file: magic number is incorrect" },
    { "trailing magic", [] (auto &b) { b[55] ^= 1; },
      "Invalid compressed file: magic number is incorrect" },
    { "version name running past the area",
      [] (auto &b) { put_u64 (b, 4, 1ull << 62); },
      "Invalid compressed file: unknown version ''" },
    { "archiver name in upper case", [] (auto &b) { b[24] = 'Z'; },
      "Invalid compressed file: unknown type 'Zstd'" },
    { "chunk count beyond the file",
      [] (auto &b) { put_u64 (b, 44, 1ull << 40); },
      "Invalid compressed file: can't get chunk count" },
    { "original size beyond what the chunks can hold",
      [] (auto &b) { put_u64 (b, 28, 3 * mib10 + 1); },
      "Invalid compressed file: can't get file original size" },
    { "raw size above one chunk",
      [] (auto &b) { put_u64 (b, 128, mib10 + 1); }, cannot_read },
    { "raw size of all bits", [] (auto &b) { put_u64 (b, 128, ~0ull); },
      cannot_read },
    { "packed size beyond the file",
      [] (auto &b) { put_u64 (b, chunk_offset (b, 1) + 8, 1ull << 62); },
      cannot_read },
    { "packed size beyond what the archiver makes",
      [] (auto &b) { put_u64 (b, 136, ZSTD_compressBound (1000) + 1); },
      cannot_read },
    { "raw sizes short of the original size",
      [] (auto &b) { put_u64 (b, 28, get_u64 (b, 28) + 1); }, cannot_read },
    { "raw sizes beyond the original size",
      [] (auto &b) { put_u64 (b, 28, get_u64 (b, 28) - 1); }, cannot_read },
    { "empty chunk among several",
      [] (auto &b) {
        // Sixteen zero bytes before chunk 1 form a prefix with both sizes 0. The count becomes 4
        // so the chunk list still ends at the file's end, and the raw sizes still add up, leaving
        // the empty chunk as the only change.
        b.insert (chunk_offset (b, 1), std::string (16, '\0'));
        put_u64 (b, 44, 4);
      },
      cannot_read },
    { "fewer chunks than the sizes need",
      [] (auto &b) { put_u64 (b, 44, 2); }, cannot_read },
    { "file cut inside the last chunk",
      [] (auto &b) { b.resize (b.size () - 10); }, cannot_read },
    { "file cut after the header",
      [] (auto &b) { b.resize (compressed_file_header_size + 20); },
      "Invalid compressed file: can't get chunk count" },
    { "packed bytes overwritten",
      [] (auto &b) {
        // Chunk 1's sizes and the file length stay whole; only its packed bytes become 0xFF, so
        // reading reaches the archiver and fails there.
        const std::size_t at = chunk_offset (b, 1);
        std::fill_n (b.begin () + at + 16, get_u64 (b, at + 8), '\xFF');
      },
      "Couldn't unpack data" },
  };
  temp_folder folder;
  const std::string original = folder / "original.bin";
  write_small_chunks (original, archiver_type_zstd, { 1000, 20000, 500 });
  const std::string intact = read_whole_file (original.c_str ());
  for (const damage &d : damages)
    {
      SCOPED_TRACE (d.name);
      std::string bytes = intact;
      d.apply (bytes);
      // Every case writes to the same path, and the expected message is formatted with it;
      // fmt::runtime is needed because the message is not a compile-time format string.
      const std::string path = folder.write ("damaged.bin", bytes);
      const read_outcome outcome = read_file (path);
      EXPECT_FALSE (outcome.status.ok ());
      EXPECT_EQ (outcome.status.message,
                 fmt::format (fmt::runtime (d.message), path));
    }
}

TEST (compressed_chunk_file, files_that_cannot_be_opened)
{
  temp_folder folder;
  // A missing file fails at open, and read_file returns open's status.
  EXPECT_EQ (read_file (folder / "absent.bin").status.message,
             "Can't open file " + (folder / "absent.bin") + " for reading");

  compressed_chunk_writer_file onto_folder;
  // The folder root exists but is a directory, so it can't be opened for writing.
  EXPECT_EQ (onto_folder.open (folder.root).message,
             "Can't open file " + folder.root + " for writing");

  // A regular file stands where the folder blocker must be, so creating blocker/sub fails; only
  // part of that message is checked.
  const std::string blocker = folder.write ("blocker", "x");
  compressed_chunk_writer_file under_file;
  const orvn_error_t status = under_file.open (blocker + "/sub/key.bin");
  EXPECT_FALSE (status.ok ());
  EXPECT_NE (status.message.find ("Failed to create folder"),
             std::string::npos)
    << status.message;
}

TEST (compressed_chunk_file, full_disk_is_reported_by_finish)
{
  // /dev/full accepts opening but fails every write for lack of space; the case is skipped where
  // it is absent or not writable.
  if (access ("/dev/full", W_OK) != 0)
    GTEST_SKIP () << "no /dev/full";
  // A short stream: the chunk and the header only reach the stream's buffer,
  // and the disk refuses them when the file is closed.
  const orvn_error_t status
    = write_file ("/dev/full", sample_bytes (100), archiver_type_zstd);
  EXPECT_FALSE (status.ok ());
  EXPECT_EQ (status.message, "Can't write to file /dev/full");
}

TEST (compressed_chunk_file, chunk_size_setting_is_clamped_to_the_default)
{
  // Chunk size 2 * mib10 is clamped down to mib10 and worker count -3 up to 0.
  const scoped_chunk_file_settings restore ({ 2 * mib10, -3 });
  EXPECT_EQ (get_chunk_file_settings ().chunk_size, mib10);
  EXPECT_EQ (get_chunk_file_settings ().worker_count, 0);
  // A chunk size of 0 is raised to 1; a worker count of 2 is kept.
  set_chunk_file_settings ({ 0, 2 });
  EXPECT_EQ (get_chunk_file_settings ().chunk_size, 1u);
  EXPECT_EQ (get_chunk_file_settings ().worker_count, 2);
  // A nonzero count passes through, and 0 falls back to the setting's 2.
  EXPECT_EQ (chunk_file_worker_count (5), 5);
  EXPECT_EQ (chunk_file_worker_count (0), 2);
}

// A smaller chunk size gives ordinary files of many chunks, and a reader
// with it refuses chunks larger than it.
TEST (compressed_chunk_file, smaller_chunk_size_setting)
{
  temp_folder folder;
  const std::string large = folder / "large_chunk.bin";
  const auto large_stream
    = write_small_chunks (large, archiver_type_zstd, { 1000, 20000, 500 });

  const scoped_chunk_file_settings restore ({ 4096, 2 });
  const std::string path = folder / "small_chunks.bin";
  const auto stream = sample_bytes (10000);
  // 10000 bytes at 4096 per chunk split into 4096, 4096 and 10000 - 8192 = 1808.
  ASSERT_TRUE (write_file (path, stream, archiver_type_zstd).ok ());
  const std::string bytes = read_whole_file (path.c_str ());
  EXPECT_EQ (get_u64 (bytes, 44), 3u);
  EXPECT_EQ (get_u64 (bytes, chunk_offset (bytes, 0)), 4096u);
  EXPECT_EQ (get_u64 (bytes, chunk_offset (bytes, 2)), 10000u - 2 * 4096);
  const read_outcome outcome = read_file (path);
  EXPECT_TRUE (outcome.status.ok ()) << outcome.status.message;
  EXPECT_EQ (outcome.bytes, stream);

  // The 20000-byte chunk of large exceeds 4096 and is refused; with default settings the same file
  // reads whole.
  EXPECT_FALSE (read_file (large).status.ok ());
  set_chunk_file_settings ({});
  const read_outcome with_defaults = read_file (large);
  EXPECT_TRUE (with_defaults.status.ok ()) << with_defaults.status.message;
  EXPECT_EQ (with_defaults.bytes, large_stream);
}

TEST (compressed_chunk_file, a_file_written_over_a_longer_one_is_the_new_file_alone)
{
  temp_folder folder;
  const std::string path = folder / "rewritten.bin";
  const std::string fresh = folder / "fresh.bin";
  // Three chunks of 100000 bytes: longer than the file that replaces it.
  write_small_chunks (path, archiver_type_zstd, { 100000, 100000, 100000 });
  ASSERT_TRUE (read_file (path).status.ok ());

  // While the new chunks are written, the old header is gone: the file
  // reads as no chunk file, never as the old one over new bytes.
  {
    compressed_chunk_writer_file writing;
    // The reader may fail at open or at read_header; either counts as no chunk file.
    ASSERT_TRUE (writing.open (path).ok ());
    compressed_chunk_reader_file reader;
    compressed_file_info info;
    EXPECT_FALSE (reader.open (path).ok () && reader.read_header (info).ok ());
  }

  const auto stream = write_small_chunks (path, archiver_type_zstd, { 20000, 10000 });
  const read_outcome outcome = read_file (path);
  EXPECT_TRUE (outcome.status.ok ()) << outcome.status.message;
  EXPECT_EQ (outcome.bytes, stream);
  // Byte for byte the file that a fresh write makes: nothing of the longer
  // one is left after it.
  write_small_chunks (fresh, archiver_type_zstd, { 20000, 10000 });
  auto bytes_of = [] (const std::string &file) {
    std::ifstream in (file, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
  };
  // Equal bytes show that the rewrite truncated the file, since any leftover tail of the longer
  // file would make path longer than fresh.
  EXPECT_EQ (bytes_of (path), bytes_of (fresh));
}
