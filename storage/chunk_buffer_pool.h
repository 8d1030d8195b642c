#pragma once

// Recycles the large byte arrays that chunk files move between threads (a
// chunk of the stream, its packed form). Every chunk of a file written or
// read in pieces needs two arrays of some MiB (up to 10); taking fresh memory from
// the system for each costs a page fault for every 4 KiB of it, on all
// threads at once, which can cost more than the compression itself.
//
// So a pooled array is a block of its own mapping, asked to be backed by
// huge pages where the system offers them (a handful of faults instead of
// thousands), and while the pool is in use, blocks handed back are kept (at
// most processors + 8 of them) and handed out again. Once no user is left,
// the idle blocks go back to the system: memory is kept only while files
// are being written or read in pieces.
//
// A pooled block always has room for block_size bytes, whatever was asked
// for: requests from pooled_minimum up to block_size are served by one kind
// of block. Under AddressSanitizer the bytes beyond the request and whole
// idle blocks are poisoned, so overruns and late uses are still caught.
// One process-wide pool behind a mutex; thread-safe.

#include <cstdint>
#include <vector>

class chunk_buffer_pool
{
public:
  // Requests below this size are left to the ordinary allocator.
  static constexpr std::uint64_t pooled_minimum = 1 << 20;

  // The largest packed size of a full chunk over all archivers.
  static std::uint64_t block_size ();
  static bool serves (std::uint64_t n)
  {
    return n >= pooled_minimum && n <= block_size ();
  }

  // An idle block, or a new one, for n bytes (uninitialised); n is one the
  // pool serves.
  static unsigned char *take (std::uint64_t n);
  // Keeps the block for the next take while the pool has users and room;
  // gives it back to the system otherwise.
  static void give_back (unsigned char *block);

  // For tests: blocks kept idle now.
  static std::size_t idle_count ();

  // Holds the pool in use for as long as it lives (a file being written or
  // read in pieces); the last one to go frees the idle blocks.
  class user
  {
  public:
    user ();
    ~user ();
    user (const user &) = delete;
    user &operator= (const user &) = delete;
  };

private:
  // The platform's mapping of one block of mapped_size bytes; null when the
  // system has no memory left.
  static unsigned char *map_block (std::uint64_t mapped_size);
  static void unmap_block (unsigned char *block, std::uint64_t mapped_size);
  static std::uint64_t mapped_size ();
  static void release (unsigned char *block);
};
