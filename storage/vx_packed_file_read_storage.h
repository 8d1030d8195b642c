#pragma once

// A positioned byte storage that reads a compressed chunk file as a plain
// byte stream. The first read (or skip) reads the header; a file of one
// chunk is then read on the calling thread, any other on a reader thread of
// the storage's own ("Chunk reader") that decompresses on the pipeline's
// threads and passes chunks through a queue of at most 4 (or, when the
// chunk file settings turn background reading off, on the calling thread,
// one chunk whenever a read needs the next). Consumed chunks
// stay in memory only while a position mark may lead back into them.
//
// Owns its reader, queue, receiver and kept chunks, and the chunk source
// when it was given with ownership. Used by one thread at a time; a mark is
// released on that thread (a mark that outlives its storage only frees its
// number). The first failure (header, chunk read, decompression) becomes
// the storage's status: is_open turns false, read returns 0 from then on,
// finish returns it. Chunks that end before the header's original size are
// such a failure too, met by the read that finds the end (which returns the
// bytes it copied). The queue is closed when the reading is over, so no read
// waits for a chunk that cannot come. finish (and the destructor) stop the
// background reading: they close the queue, which wakes a receiver waiting
// for room, and the reader thread still goes through the rest of the file
// while the receiver drops what it delivers.

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "storage/bounded_queue.h"
#include "storage/compressed_file_reader.h"
#include "storage/flexible_ptr.h"
#include "storage/vx_abstract_storage.h"

// Puts each decompressed chunk into the storage's queue, waiting while it is
// full; once cancelled, or once the storage has closed the queue, it drops
// them. The end of the data is queued as an empty record, so that a file
// whose chunks hold fewer bytes than its header promises fails instead of
// waiting for ever.
// Called on the pipeline's reducer thread (or the storage's thread for one
// chunk).
class vx_packed_file_read_storage_chunk_receiver : public chunk_receiver
{
public:
  using chunk_queue = bounded_queue<std::unique_ptr<decompressed_chunk_t>>;

  explicit vx_packed_file_read_storage_chunk_receiver (chunk_queue *queue_)
    : queue (queue_)
  {
  }
  void receive_chunk (decompressed_chunk_t &chunk) override;
  void end_of_data () override;

  chunk_queue *queue;
  std::atomic<bool> cancel{ false };

private:
  void put (std::unique_ptr<decompressed_chunk_t> &&record);
};

class vx_packed_file_read_storage : public vx_abstract_storage
{
public:
  explicit vx_packed_file_read_storage (
    flexible_ptr<compressed_chunk_reader> source);
  vx_packed_file_read_storage (const vx_packed_file_read_storage &) = delete;
  vx_packed_file_read_storage &operator= (const vx_packed_file_read_storage &)
    = delete;
  ~vx_packed_file_read_storage () override;

  bool is_open () override { return status.ok (); }
  std::uint64_t position () override { return at; }
  // A mark holding a std::shared_ptr<std::uint64_t>.
  std::any save_position (std::uint64_t offset) const override;
  bool restore_position (const std::any *mark) override;
  // total - position once reading has started; 0 before.
  std::uint64_t remaining () override;
  std::uint64_t write (const void *, std::uint64_t) override { return 0; }
  // A null buffer skips.
  std::uint64_t read (void *buffer, std::uint64_t n) override;
  // Always 0: callers use remaining.
  std::uint64_t size () override { return 0; }
  bool skip (std::uint64_t n) override { return read (nullptr, n) == n; }
  orvn_error_t finish () override;

  // For tests: decompressed chunks held in memory.
  std::size_t kept_chunk_count () const { return kept.size (); }

private:
  struct kept_chunk
  {
    std::unique_ptr<decompressed_chunk_t> chunk;
    std::uint64_t start;
  };

  orvn_error_t start_reading ();
  // The next chunk, or null at the end of the data.
  std::unique_ptr<decompressed_chunk_t> next_chunk ();
  static orvn_error_t truncated ();
  void stop_reading ();
  // Drops the consumed chunks that neither the position nor a mark needs.
  void trim () const;

  flexible_ptr<compressed_chunk_reader> source;
  compressed_file_reader reader;
  vx_packed_file_read_storage_chunk_receiver::chunk_queue queue;
  vx_packed_file_read_storage_chunk_receiver receiver;
  std::thread reader_thread;
  mutable std::vector<kept_chunk> kept;
  std::uint64_t offset = 0;
  std::uint64_t at = 0;
  std::uint64_t total = 0;
  mutable std::uint64_t current = 0;
  mutable std::vector<std::weak_ptr<std::uint64_t>> marks;
  bool started = false;
  // Chunks are pulled on the calling thread.
  bool pulling = false;
  // After finish, or once the end of the data has come, no chunk arrives.
  bool finished = false;
  bool data_ended = false;
  orvn_error_t status;
  // Marks reach the storage through this; it expires with the storage.
  std::shared_ptr<const vx_packed_file_read_storage *> self;
};
