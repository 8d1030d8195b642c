/*
 * Decompresses the chunks that follow a parsed header and hands them to a receiver in file order.
 * read_continue reads chunks on the calling thread and queues one unpack job each. The reducer
 * delivers results through hand_over, and end_task queues a final empty result carrying the
 * status, which ends the data. read_sequential does the same inline. pull_chunk keeps its progress
 * in pulled between calls.
 */
#include "storage/compressed_file_reader.h"

#include "storage/chunk_buffer_pool.h"
#include "storage/chunk_file_settings.h"
#include "storage/storage_status.h"

namespace
{
constexpr std::uint64_t queue_capacity = 4;

decompressed_chunk_t unpack (const archiver &packer,
                             const compressed_chunk_t &chunk)
{
  decompressed_chunk_t result;
  // The buffer is sized from the chunk's raw size, and size keeps that value even if decompress
  // fails. So a failed chunk of nonzero size reaches receive_chunk without ending the data.
  result.data = make_byte_array (chunk.raw_size);
  result.size = chunk.raw_size;
  result.status = packer.decompress (chunk, result.data.get (), result.size);
  return result;
}

decompressed_chunk_t failed_chunk (const orvn_error_t &status)
{
  decompressed_chunk_t result;
  result.status = status;
  return result;
}

// Delivers one result: a chunk with bytes or a failure goes to
// receive_chunk; a result without bytes ends the data.
void hand_over (chunk_receiver &receiver, decompressed_chunk_t &result)
{
  // Three cases. With bytes, the chunk is only received. Empty with a failure, it is received and
  // then end_of_data follows. Empty with success, only end_of_data is called.
  if (result.size > 0 || !result.status.ok ())
    receiver.receive_chunk (result);
  if (result.size == 0)
    receiver.end_of_data ();
}

orvn_error_t unknown_archiver (const compressed_file_info &info)
{
  return storage_failure ("Invalid compressed file: unknown type '{}'",
                          archiver_type_name (info.archiver_type));
}
}

compressed_file_reader::~compressed_file_reader ()
{
  // The pipeline goes first because its threads may still run jobs of the task.
  pipeline.reset ();
  task.reset ();
}

orvn_error_t compressed_file_reader::end_task (const orvn_error_t &status)
{
  // true marks this as the task's last job. wait_status blocks until it has been reduced and
  // returns the task's status.
  task->submit ([status] { return failed_chunk (status); }, true);
  return task->wait_status ();
}

orvn_error_t compressed_file_reader::read_continue (
  compressed_chunk_reader *source, chunk_receiver *receiver,
  const compressed_file_info &info)
{
  // Chunk buffers freed while the chunks flow are taken again for the next.
  const chunk_buffer_pool::user pool_user;
  std::shared_ptr<const archiver> packer = make_archiver (info.archiver_type);
  // Any previous pipeline and task are dropped before new ones are made, pipeline first.
  pipeline.reset ();
  task.reset ();
  pipeline = std::make_unique<pipeline_type> (
    chunk_file_worker_count (worker_count), queue_capacity,
    queue_capacity);
  task = std::make_unique<task_type> (
    *pipeline, [receiver] (decompressed_chunk_t result) {
      hand_over (*receiver, result);
      return orvn_error_t ();
    });
  // Even with no archiver, end_task runs, so the receiver still gets a failed empty chunk and
  // end_of_data.
  if (!packer)
    {
      const orvn_error_t failure = unknown_archiver (info);
      end_task (failure);
      return failure;
    }
  for (std::uint64_t index = 0; index < info.chunk_count; ++index)
    {
      // A shared_ptr keeps the chunk alive after this iteration, while a mapper thread
      // decompresses it.
      auto chunk = std::make_shared<compressed_chunk_t> ();
      const orvn_error_t status = source->read_chunk (*chunk);
      if (!status.ok ())
        {
          // No further chunks are queued. Chunks already queued are still delivered, ahead of the
          // failed one.
          end_task (status);
          return status;
        }
      task->submit ([packer, chunk] { return unpack (*packer, *chunk); },
                    false);
    }
  // A successful end makes an empty result with success, so hand_over calls only end_of_data.
  return end_task (orvn_error_t ());
}

void compressed_file_reader::start_pulling (const compressed_file_info &info)
{
  // Replacing the whole state resets chunks_read and ended.
  pulled = pull_state{ info, make_archiver (info.archiver_type) };
}

decompressed_chunk_t compressed_file_reader::pull_chunk (
  compressed_chunk_reader *source)
{
  if (pulled.ended)
    return decompressed_chunk_t ();
  // An unknown archiver is reported on the first call instead of reading a chunk. Either way,
  // every later call returns an empty successful chunk.
  if (!pulled.packer || pulled.chunks_read == pulled.info.chunk_count)
    {
      pulled.ended = true;
      return pulled.packer ? decompressed_chunk_t ()
                           : failed_chunk (unknown_archiver (pulled.info));
    }
  compressed_chunk_t chunk;
  const orvn_error_t status = source->read_chunk (chunk);
  if (!status.ok ())
    {
      pulled.ended = true;
      return failed_chunk (status);
    }
  ++pulled.chunks_read;
  return unpack (*pulled.packer, chunk);
}

orvn_error_t compressed_file_reader::read_sequential (
  compressed_chunk_reader *source, chunk_receiver *receiver,
  const compressed_file_info &info)
{
  const std::unique_ptr<archiver> packer = make_archiver (info.archiver_type);
  // Only read failures and an unknown archiver set status. A chunk that fails to decompress is
  // delivered and the loop goes on.
  orvn_error_t status = packer ? orvn_error_t () : unknown_archiver (info);
  for (std::uint64_t index = 0; status.ok () && index < info.chunk_count;
       ++index)
    {
      compressed_chunk_t chunk;
      status = source->read_chunk (chunk);
      if (status.ok ())
        {
          decompressed_chunk_t result = unpack (*packer, chunk);
          receiver->receive_chunk (result);
        }
    }
  if (!status.ok ())
    {
      decompressed_chunk_t result = failed_chunk (status);
      receiver->receive_chunk (result);
    }
  // end_of_data is called exactly once, whether the read failed or succeeded.
  receiver->end_of_data ();
  return status;
}
