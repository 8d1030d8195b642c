#pragma once

// Turns a byte stream into the chunks of a compressed chunk file. In pieces:
// start_writing, write_data for each buffer of the stream, then finalize;
// every chunk-sized piece (2.5 MiB unless chunk_file_settings say otherwise)
// is compressed on the pipeline's mapper threads and
// written, in stream order, on its reducer thread, followed by the header.
// In one piece: write_single_chunk, on the calling thread.
//
// The archiver and the chunk writer belong to the caller and must outlive
// the writer. One writer writes one file; its methods are called by one
// thread at a time. Destroying it stops its pipeline first; work still in
// flight is dropped, which leaves the file without a header.

#include <cstdint>
#include <memory>

#include "storage/archiver.h"
#include "storage/chunk_buffer_pool.h"
#include "storage/chunk_file_settings.h"
#include "storage/compressed_chunk_io.h"
#include "storage/flexible_ptr.h"
#include "storage/map_reduce_pipeline.h"

class compressed_file_writer
{
public:
  explicit compressed_file_writer (const archiver *archiver_);
  compressed_file_writer (const compressed_file_writer &) = delete;
  compressed_file_writer &operator= (const compressed_file_writer &) = delete;
  ~compressed_file_writer ();

  // A new pipeline (set_worker_count's mappers, else the settings' count,
  // else one per processor) and task; totals reset.
  void start_writing (compressed_chunk_writer *writer);
  // Mappers of the pipelines made from now on; 0 (the default) means one
  // per processor.
  void set_worker_count (std::int32_t count) { worker_count = count; }
  // Queues one compression job per chunk-sized piece of `data`, in order;
  // blocks while the pipeline's input queue is full. An owning buffer is
  // freed once its last piece is compressed; a borrowed one must stay valid
  // until finalize returns.
  void write_data (flexible_ptr<unsigned char[]> data, std::uint64_t size);
  // The same for an owned byte array (freed once its last piece is
  // compressed).
  void write_data (byte_array data, std::uint64_t size);
  // Waits until every piece is written and the header after them; the first
  // failure met, or success.
  orvn_error_t finalize ();
  // Writes `data` as the file's one chunk, then the header.
  orvn_error_t write_single_chunk (compressed_chunk_writer *writer,
                                   const unsigned char *data,
                                   std::uint64_t size);
  // Writes the header from the totals, then finishes the chunk writer.
  orvn_error_t write_header ();

  // The chunk size the settings gave when the writer was made
  // (chunk_file_write_chunk_size: 2.5 MiB by default).
  const std::uint64_t chunk_size = chunk_file_write_chunk_size ();

private:
  using pipeline_type = map_reduce_pipeline<compressed_chunk_t>;
  using task_type = map_reduce_task<compressed_chunk_t>;

  // Queues the compression jobs of the pieces of a shared buffer.
  void submit_pieces (const std::shared_ptr<unsigned char[]> &shared,
                      std::uint64_t size);
  // Counts and writes one chunk (on the reducer thread, or the caller's).
  orvn_error_t write_counted_chunk (const compressed_chunk_t &chunk);
  // The reduce callback: a chunk of the stream, or the final empty one.
  orvn_error_t reduce (compressed_chunk_t chunk);

  const archiver *packer;
  compressed_chunk_writer *writer = nullptr;
  // Chunk buffers are recycled from start_writing until finalize.
  std::unique_ptr<chunk_buffer_pool::user> pool_user;
  std::unique_ptr<pipeline_type> pipeline;
  std::unique_ptr<task_type> task;
  std::uint64_t original_total = 0;
  std::uint64_t compressed_total = 0;
  std::uint64_t chunk_count = 0;
  std::int32_t worker_count = 0;
};
