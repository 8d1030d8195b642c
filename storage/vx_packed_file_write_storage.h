#pragma once

// A positioned byte storage that writes a compressed chunk file. Bytes are
// gathered into a buffer of one chunk (10 MiB: for the first chunk grown
// from 4096 bytes by fours, then taken whole); every full buffer is handed
// to the compressed_file_writer without copying. finish writes the rest and
// the header; a stream shorter than one chunk is written as a single chunk
// on the calling thread, without worker threads. write cannot fail:
// failures of compression and of writing the file come back from finish,
// which is called exactly once.
//
// Owns its archiver, writer and buffer, and the chunk sink when it was given
// with ownership. One thread at a time. Destroyed without finish, it leaves
// a file without its header.

#include <memory>

#include "storage/compressed_file_writer.h"
#include "storage/flexible_ptr.h"
#include "storage/vx_abstract_storage.h"

class vx_packed_file_write_storage : public vx_abstract_storage
{
public:
  // Writes with zstd, as the data store does.
  explicit vx_packed_file_write_storage (
    flexible_ptr<compressed_chunk_writer> sink);
  // `archiver_type` is one of the archiver types.
  vx_packed_file_write_storage (flexible_ptr<compressed_chunk_writer> sink,
                                int archiver_type);
  vx_packed_file_write_storage (const vx_packed_file_write_storage &) = delete;
  vx_packed_file_write_storage &operator= (const vx_packed_file_write_storage &)
    = delete;
  ~vx_packed_file_write_storage () override = default;

  bool is_open () override { return true; }
  std::uint64_t position () override { return total; }
  std::any save_position (std::uint64_t) const override { return {}; }
  bool restore_position (const std::any *) override { return false; }
  std::uint64_t remaining () override { return 0; }
  // Always n.
  std::uint64_t write (const void *data, std::uint64_t n) override;
  std::uint64_t read (void *, std::uint64_t) override { return 0; }
  std::uint64_t size () override { return 0; }
  bool skip (std::uint64_t) override { return false; }
  orvn_error_t finish () override;

  // For tests: bytes the buffer can hold now.
  std::uint64_t buffer_capacity () const { return capacity; }

private:
  void make_room (std::uint64_t needed);
  void hand_over (std::uint64_t bytes);

  flexible_ptr<compressed_chunk_writer> sink;
  std::unique_ptr<archiver> packer;
  compressed_file_writer writer;
  byte_array buffer;
  std::uint64_t fill = 0;
  const std::uint64_t chunk_size;
  std::uint64_t total = 0;
  std::uint64_t capacity = 0;
  bool started = false;
  const std::uint64_t minimum_capacity = 4096;
};
