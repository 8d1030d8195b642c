#pragma once

// Reads the chunks of a compressed chunk file whose header has been read and
// hands them, decompressed and in file order, to a chunk_receiver: every
// chunk with its own status (a chunk that fails to decompress is delivered
// too), then end_of_data. A read failure ends the file as one empty failed
// chunk followed by end_of_data. read_continue decompresses on a pipeline
// (set_worker_count's mappers, else those of chunk_file_settings, else one
// per processor) and
// calls the receiver on its reducer thread;
// read_sequential does everything on the calling thread; start_pulling and
// pull_chunk read one chunk at a time on the calling thread, when the caller
// needs it.
//
// The source and the receiver belong to the caller. One call at a time.
// Destroying the reader stops its pipeline first.

#include <memory>

#include "storage/archiver.h"
#include "storage/compressed_chunk_io.h"
#include "storage/map_reduce_pipeline.h"

class compressed_file_reader
{
public:
  compressed_file_reader () = default;
  compressed_file_reader (const compressed_file_reader &) = delete;
  compressed_file_reader &operator= (const compressed_file_reader &) = delete;
  ~compressed_file_reader ();

  // The read failure, or success.
  orvn_error_t read_continue (compressed_chunk_reader *source,
                              chunk_receiver *receiver,
                              const compressed_file_info &info);
  orvn_error_t read_sequential (compressed_chunk_reader *source,
                                chunk_receiver *receiver,
                                const compressed_file_info &info);
  // Mappers of the pipelines made from now on; 0 (the default) means one
  // per processor.
  void set_worker_count (std::int32_t count) { worker_count = count; }

  // Reading one chunk at a time: start_pulling, then pull_chunk until it
  // gives a chunk without bytes. pull_chunk gives the next chunk of the
  // file, decompressed, with its status (a chunk that fails to decompress
  // has its failure); after the last chunk an empty chunk with success (the
  // end of the data); on a read failure, or an archiver the reader does not
  // know, an empty chunk with that failure, and the end after it.
  void start_pulling (const compressed_file_info &info);
  decompressed_chunk_t pull_chunk (compressed_chunk_reader *source);

private:
  using pipeline_type = map_reduce_pipeline<decompressed_chunk_t>;
  using task_type = map_reduce_task<decompressed_chunk_t>;

  // Submits the task's last job, carrying `status`, and waits for it.
  orvn_error_t end_task (const orvn_error_t &status);

  std::unique_ptr<pipeline_type> pipeline;
  std::unique_ptr<task_type> task;
  std::int32_t worker_count = 0;

  // The file being pulled.
  struct pull_state
  {
    compressed_file_info info;
    std::unique_ptr<archiver> packer;
    std::uint64_t chunks_read = 0;
    bool ended = false;
  };
  pull_state pulled;
};
