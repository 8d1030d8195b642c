/*
 * Runs compressed_file_reader over an in-memory chunk file in every mode. The modes are
 * read_continue with default, one or three workers, and read_sequential, each called through a
 * pointer to member. A recording receiver keeps every receive_chunk call's size, message and bytes
 * plus the end_of_data call, so whole sequences can be compared. In each mode chunks must come in
 * file order, a chunk that fails to decompress must be delivered while reading goes on, and a read
 * failure must give one failed result, then the end.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "storage/compressed_file_reader.h"
#include "storage/compressed_file_writer.h"
#include "tests/storage/memory_chunk_file.h"
#include "tests/storage/test_bytes.h"

namespace
{
// Records every call it gets, in order.
struct recording_receiver : chunk_receiver
{
  struct call
  {
    bool end;
    std::uint64_t size;
    std::string message;
    std::vector<unsigned char> bytes;
  };
  std::vector<call> calls;

  void receive_chunk (decompressed_chunk_t &chunk) override
  {
    // The size is kept even without data, so a failed chunk records its raw size and message but
    // no bytes.
    call c{ false, chunk.size, chunk.status.message, {} };
    if (chunk.data)
      c.bytes.assign (chunk.data.get (), chunk.data.get () + chunk.size);
    calls.push_back (std::move (c));
  }
  // The end marker: end set, size 0 and no message.
  void end_of_data () override { calls.push_back ({ true, 0, "", {} }); }
};

// Chunks of the given raw sizes, each with its own bytes.
memory_chunk_file make_file (const archiver &packer,
                             const std::vector<std::uint64_t> &sizes)
{
  memory_chunk_file file;
  compressed_file_info info;
  info.archiver_type = packer.type ();
  for (std::size_t k = 0; k < sizes.size (); ++k)
    {
      // Seeding with the index lets each delivered chunk be checked on its own.
      const auto bytes = sample_bytes (sizes[k], static_cast<unsigned> (k));
      file.chunks.push_back (packer.compress (bytes.data (), bytes.size ()));
      info.original_size += sizes[k];
      info.compressed_size += file.chunks.back ().packed_size;
    }
  info.chunk_count = sizes.size ();
  file.header = info;
  return file;
}

using read_call = orvn_error_t (compressed_file_reader::*) (
  compressed_chunk_reader *, chunk_receiver *, const compressed_file_info &);

struct read_mode
{
  const char *name;
  read_call call;
  // Mappers of the pipeline; 0 for one per processor.
  std::int32_t workers;
};

// The three pipeline entries differ only in worker count; 0 means one mapper per processor.
const read_mode all_modes[] = {
  { "pipeline", &compressed_file_reader::read_continue, 0 },
  { "pipeline with one mapper", &compressed_file_reader::read_continue, 1 },
  { "pipeline with three mappers", &compressed_file_reader::read_continue,
    3 },
  { "sequential", &compressed_file_reader::read_sequential, 0 },
};

orvn_error_t run (const read_mode &mode, memory_chunk_reader &source,
                  recording_receiver &receiver, const memory_chunk_file &file)
{
  compressed_file_reader reader;
  reader.set_worker_count (mode.workers);
  // Calls the chosen member through the pointer with the header built by make_file.
  return (reader.*mode.call) (&source, &receiver, *file.header);
}
}

TEST (compressed_file_reader, delivers_every_chunk_in_file_order_then_the_end)
{
  auto packer = make_archiver (archiver_type_zstd);
  // Sizes from one byte to 70000; every mode must deliver them in file order, then one end call.
  const std::vector<std::uint64_t> sizes = { 9000, 1, 70000, 8192, 5, 123, 4 };
  const memory_chunk_file file = make_file (*packer, sizes);
  for (const read_mode &mode : all_modes)
    {
      SCOPED_TRACE (mode.name);
      memory_chunk_reader source (file);
      recording_receiver receiver;
      ASSERT_TRUE (run (mode, source, receiver, file).ok ());
      ASSERT_EQ (receiver.calls.size (), sizes.size () + 1);
      for (std::size_t k = 0; k < sizes.size (); ++k)
        {
          EXPECT_FALSE (receiver.calls[k].end);
          EXPECT_EQ (receiver.calls[k].bytes,
                     sample_bytes (sizes[k], static_cast<unsigned> (k)));
          EXPECT_EQ (receiver.calls[k].message, "");
        }
      EXPECT_TRUE (receiver.calls.back ().end);
    }
}

TEST (compressed_file_reader, chunk_failing_to_decompress_is_delivered_and_reading_goes_on)
{
  auto packer = make_archiver (archiver_type_zlib);
  memory_chunk_file file = make_file (*packer, { 100, 200, 300 });
  // Three bytes cut from chunk 1's packed size truncate its zlib stream. The read still returns
  // success, chunk 1 arrives with raw size 200 and the message, and chunk 2 decodes as usual.
  file.chunks[1].packed_size -= 3;
  for (const read_mode &mode : all_modes)
    {
      SCOPED_TRACE (mode.name);
      memory_chunk_reader source (file);
      recording_receiver receiver;
      EXPECT_TRUE (run (mode, source, receiver, file).ok ());
      ASSERT_EQ (receiver.calls.size (), 4u);
      EXPECT_EQ (receiver.calls[0].message, "");
      EXPECT_EQ (receiver.calls[1].message, "Couldn't unpack data");
      EXPECT_EQ (receiver.calls[1].size, 200u);
      EXPECT_EQ (receiver.calls[2].bytes, sample_bytes (300, 2));
      EXPECT_TRUE (receiver.calls[3].end);
    }
}

TEST (compressed_file_reader, read_failure_ends_with_one_failed_result_and_the_end)
{
  auto packer = make_archiver (archiver_type_none);
  const memory_chunk_file file = make_file (*packer, { 10, 20, 30, 40 });
  for (const read_mode &mode : all_modes)
    {
      SCOPED_TRACE (mode.name);
      // With 2 given to the source, chunks 0 and 1 arrive. The third read fails as a size-0 result
      // carrying the source's message, then the end follows. Chunk 3 never arrives, and the read
      // returns the failure.
      memory_chunk_reader source (file, 2);
      recording_receiver receiver;
      const orvn_error_t status = run (mode, source, receiver, file);
      EXPECT_EQ (status.message, "read failed");
      ASSERT_EQ (receiver.calls.size (), 4u);
      EXPECT_EQ (receiver.calls[1].size, 20u);
      EXPECT_EQ (receiver.calls[2].size, 0u);
      EXPECT_EQ (receiver.calls[2].message, "read failed");
      EXPECT_TRUE (receiver.calls[3].end);
    }
}

TEST (compressed_file_reader, empty_single_chunk_read_sequentially_is_one_empty_chunk)
{
  auto packer = make_archiver (archiver_type_zstd);
  // A single chunk of raw size 0 is still one delivered chunk, with size 0 and no message, before
  // the end.
  const memory_chunk_file file = make_file (*packer, { 0 });
  memory_chunk_reader source (file);
  recording_receiver receiver;
  compressed_file_reader reader;
  ASSERT_TRUE (reader.read_sequential (&source, &receiver, *file.header).ok ());
  ASSERT_EQ (receiver.calls.size (), 2u);
  EXPECT_FALSE (receiver.calls[0].end);
  EXPECT_EQ (receiver.calls[0].size, 0u);
  EXPECT_EQ (receiver.calls[0].message, "");
  EXPECT_TRUE (receiver.calls[1].end);
}
