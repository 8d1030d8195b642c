/*
 * Hands out fixed-size mapped blocks and keeps returned ones on an idle list under one mutex,
 * which take, give_back and the user counter all share. take reuses an idle block or maps a new
 * one. give_back keeps a block only while at least one user lives and the list is below its limit.
 * The last user's destructor empties the list. Under AddressSanitizer an idle block is poisoned
 * whole, and a block in use is unpoisoned only for the requested bytes.
 */
#include "storage/chunk_buffer_pool.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "foundation/processor_count.h"
#include "storage/archiver.h"

namespace
{
// Blocks are whole huge pages.
constexpr std::uint64_t huge_page = 2 << 20;

struct pool_state
{
  std::mutex mutex;
  std::vector<unsigned char *> idle;
  std::uint64_t users = 0;
};

// Never destroyed: arrays may come back while the program ends.
pool_state &state ()
{
  static pool_state *const pool = new pool_state;
  return *pool;
}

std::size_t idle_limit ()
{
  return static_cast<std::size_t> (get_processor_count ()) + 8;
}
}

std::uint64_t chunk_buffer_pool::block_size ()
{
  static const std::uint64_t size = [] {
    std::uint64_t largest = compressed_file_chunk_size;
    for (std::int32_t type = 0; type < archiver_type_count; ++type)
      largest = std::max (largest, archiver_packed_size_limit (
                                     type, compressed_file_chunk_size));
    return largest;
  }();
  return size;
}

std::uint64_t chunk_buffer_pool::mapped_size ()
{
  // Rounds up to whole 2 MiB pages: a block_size of 10 MiB plus 1 byte maps 12 MiB (six pages).
  return (block_size () + huge_page - 1) / huge_page * huge_page;
}

unsigned char *chunk_buffer_pool::take (std::uint64_t n)
{
  unsigned char *block = nullptr;
  {
    pool_state &pool = state ();
    std::lock_guard lock (pool.mutex);
    if (!pool.idle.empty ())
      {
        block = pool.idle.back ();
        pool.idle.pop_back ();
      }
  }
  // The mutex is already released here, so mapping a new block does not hold up other threads.
  if (!block)
    block = map_block (mapped_size ());
  if (!block)
    throw std::bad_alloc ();
  ASAN_POISON_MEMORY_REGION (block, mapped_size ());
  ASAN_UNPOISON_MEMORY_REGION (block, n);
  return block;
}

void chunk_buffer_pool::give_back (unsigned char *block)
{
  ASAN_POISON_MEMORY_REGION (block, mapped_size ());
  {
    pool_state &pool = state ();
    std::lock_guard lock (pool.mutex);
    // With no users left, a returned block is unmapped at once instead of being kept.
    if (pool.users > 0 && pool.idle.size () < idle_limit ())
      {
        pool.idle.push_back (block);
        return;
      }
  }
  release (block);
}

// The shadow is cleared first: a later mapping at the same place starts
// clean.
void chunk_buffer_pool::release (unsigned char *block)
{
  ASAN_UNPOISON_MEMORY_REGION (block, mapped_size ());
  unmap_block (block, mapped_size ());
}

std::size_t chunk_buffer_pool::idle_count ()
{
  pool_state &pool = state ();
  std::lock_guard lock (pool.mutex);
  return pool.idle.size ();
}

chunk_buffer_pool::user::user ()
{
  pool_state &pool = state ();
  std::lock_guard lock (pool.mutex);
  ++pool.users;
}

chunk_buffer_pool::user::~user ()
{
  std::vector<unsigned char *> released;
  {
    pool_state &pool = state ();
    std::lock_guard lock (pool.mutex);
    if (--pool.users == 0)
      released.swap (pool.idle);
  }
  for (unsigned char *block : released)
    release (block);
}
