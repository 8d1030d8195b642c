/*
 * Compresses a byte stream into file chunks. submit_pieces cuts each buffer into chunk_size pieces
 * and queues one compress job per piece. The reducer calls write_counted_chunk in order, updating
 * totals that write_header later stores. finalize queues an empty final job, and reduce answers it
 * by writing the header and finishing the chunk writer. write_single_chunk skips the pipeline and
 * compresses one chunk on the calling thread.
 */
#include "storage/compressed_file_writer.h"

#include <algorithm>

#include "storage/storage_status.h"

namespace
{
constexpr std::uint64_t queue_capacity = 4;
}

compressed_file_writer::compressed_file_writer (const archiver *archiver_)
  : packer (archiver_)
{
}

// The pipeline goes first: its threads may still hold jobs of the task.
compressed_file_writer::~compressed_file_writer ()
{
  pipeline.reset ();
  task.reset ();
  pool_user.reset ();
}

void compressed_file_writer::start_writing (compressed_chunk_writer *writer_)
{
  pipeline.reset ();
  task.reset ();
  // The pool user is made once and kept until finalize or destruction, even if start_writing runs
  // again.
  if (!pool_user)
    pool_user = std::make_unique<chunk_buffer_pool::user> ();
  pipeline = std::make_unique<pipeline_type> (
    chunk_file_worker_count (worker_count), queue_capacity,
    queue_capacity);
  writer = writer_;
  task = std::make_unique<task_type> (
    *pipeline, [this] (compressed_chunk_t chunk) {
      return reduce (std::move (chunk));
    });
  original_total = 0;
  compressed_total = 0;
  chunk_count = 0;
}

void compressed_file_writer::write_data (flexible_ptr<unsigned char[]> data,
                                         std::uint64_t size)
{
  std::shared_ptr<unsigned char[]> shared;
  // An owned buffer passes to the shared_ptr and is freed after its last job. A borrowed one gets
  // a deleter that does nothing.
  if (data.owns ())
    shared.reset (data.release ());
  else
    shared = std::shared_ptr<unsigned char[]> (data.get (),
                                               [] (unsigned char *) {});
  submit_pieces (shared, size);
}

void compressed_file_writer::write_data (byte_array data, std::uint64_t size)
{
  submit_pieces (std::shared_ptr<unsigned char[]> (std::move (data)), size);
}

void compressed_file_writer::submit_pieces (
  const std::shared_ptr<unsigned char[]> &shared, std::uint64_t size)
{
  // For example, 6 MiB with 2.5 MiB chunks gives pieces at offsets 0, 2.5 and 5 MiB, with lengths
  // 2.5, 2.5 and 1 MiB. A size of 0 queues nothing.
  for (std::uint64_t offset = 0; offset < size; offset += chunk_size)
    {
      const std::uint64_t length = std::min (chunk_size, size - offset);
      task->submit (
        [packer = packer, shared, offset, length] {
          return packer->compress (shared.get () + offset, length);
        },
        false);
    }
}

orvn_error_t compressed_file_writer::finalize ()
{
  // Without a task, because start_writing was never called or finalize already ran, the header is
  // written straight from the current totals.
  if (!task)
    return write_header ();
  // The empty chunk has raw size 0, which reduce takes as the end marker.
  task->submit ([] { return compressed_chunk_t (); }, true);
  orvn_error_t status = task->wait_status ();
  // Dropping the task sends a second finalize down the header-only path.
  task.reset ();
  pool_user.reset ();
  return status;
}

orvn_error_t compressed_file_writer::write_counted_chunk (
  const compressed_chunk_t &chunk)
{
  // A failed compression stops with an error before anything is counted or written.
  if (compression_failed (chunk))
    return storage_failure ("Can't compress chunk");
  original_total += chunk.raw_size;
  compressed_total += chunk.packed_size;
  ++chunk_count;
  return writer->write_chunk (chunk);
}

orvn_error_t compressed_file_writer::reduce (compressed_chunk_t chunk)
{
  // submit_pieces never queues an empty piece, so raw size 0 marks the final job.
  if (chunk.raw_size == 0)
    return write_header ();
  return write_counted_chunk (chunk);
}

orvn_error_t compressed_file_writer::write_single_chunk (
  compressed_chunk_writer *writer_, const unsigned char *data,
  std::uint64_t size)
{
  original_total = 0;
  compressed_total = 0;
  chunk_count = 0;
  writer = writer_;
  compressed_chunk_t chunk = packer->compress (data, size);
  orvn_error_t status = write_counted_chunk (chunk);
  // The compressed buffer is released before the header is written.
  chunk.data.reset ();
  if (!status.ok ())
    return status;
  return write_header ();
}

orvn_error_t compressed_file_writer::write_header ()
{
  compressed_file_info info;
  info.version = 0;
  info.archiver_type = packer->type ();
  info.original_size = original_total;
  info.compressed_size = compressed_total;
  info.chunk_count = chunk_count;
  orvn_error_t status = writer->write_header (info);
  if (!status.ok ())
    return status;
  // finish runs only after the header was written successfully.
  return writer->finish ();
}
