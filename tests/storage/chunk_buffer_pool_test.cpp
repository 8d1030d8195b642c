#include <gtest/gtest.h>

#include <vector>

#include "foundation/processor_count.h"
#include "storage/chunk_buffer_pool.h"
#include "storage/compressed_chunk.h"

TEST (chunk_buffer_pool, only_arrays_of_about_a_chunk_are_pooled)
{
  struct request
  {
    std::uint64_t size;
    bool pooled;
  };
  const request requests[] = {
    { 1, false },
    { chunk_buffer_pool::pooled_minimum - 1, false },
    { chunk_buffer_pool::pooled_minimum, true },
    { compressed_file_chunk_size, true },
    { chunk_buffer_pool::block_size (), true },
    { chunk_buffer_pool::block_size () + 1, false },
  };
  EXPECT_GT (chunk_buffer_pool::block_size (), compressed_file_chunk_size);
  for (const request &r : requests)
    {
      SCOPED_TRACE (r.size);
      const byte_array bytes = make_byte_array (r.size);
      ASSERT_NE (bytes, nullptr);
      EXPECT_EQ (bytes.get_deleter ().pooled, r.pooled);
    }
  EXPECT_EQ (make_byte_array (0), nullptr);
}

TEST (chunk_buffer_pool, arrays_are_recycled_while_the_pool_has_users_only)
{
  const std::uint64_t chunk = compressed_file_chunk_size;
  {
    // Nobody uses the pool: what comes back is freed.
    make_byte_array (chunk).reset ();
    EXPECT_EQ (chunk_buffer_pool::idle_count (), 0u);
  }
  {
    const chunk_buffer_pool::user first;
    byte_array bytes = make_byte_array (chunk);
    unsigned char *const block = bytes.get ();
    bytes.reset ();
    EXPECT_EQ (chunk_buffer_pool::idle_count (), 1u);
    // A smaller request of the pooled kind gets the same block.
    bytes = make_byte_array (2 << 20);
    EXPECT_EQ (bytes.get (), block);
    EXPECT_EQ (chunk_buffer_pool::idle_count (), 0u);

    // The idle blocks are bounded.
    const std::size_t limit = get_processor_count () + 8;
    std::vector<byte_array> many;
    for (std::size_t k = 0; k < limit + 3; ++k)
      many.push_back (make_byte_array (chunk));
    {
      const chunk_buffer_pool::user second;
      many.clear ();
      EXPECT_EQ (chunk_buffer_pool::idle_count (), limit);
    }
    // One user is left: the blocks stay.
    EXPECT_EQ (chunk_buffer_pool::idle_count (), limit);
  }
  EXPECT_EQ (chunk_buffer_pool::idle_count (), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST (chunk_buffer_pool, bytes_beyond_the_request_and_idle_blocks_are_poisoned)
{
  // Each death in a fresh process: a child forked while another thread held
  // one of the sanitizer's locks would wait for it for good.
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  const chunk_buffer_pool::user user;
  const std::uint64_t n = 3 << 20;
  byte_array bytes = make_byte_array (n);
  bytes[n - 1] = 1;
  EXPECT_DEATH (bytes[n] = 1, "use-after-poison");
  unsigned char *const block = bytes.get ();
  bytes.reset ();
  EXPECT_DEATH (block[0] = 1, "use-after-poison");
}
#endif
