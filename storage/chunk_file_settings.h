#pragma once

// Process-wide settings of compressed chunk files, for programs that need
// files of many small chunks: tests, and fuzz programs that read thousands
// of files a second. Normal use keeps the defaults.
//
// chunk_size: the largest raw size a reader accepts for one chunk (so also
//   what a reader allocates for it), and the most bytes of the stream a
//   writer puts in one chunk of a file written in pieces: it makes chunks of
//   compressed_file_write_chunk_size or of this size, whichever is smaller.
//   compressed_file_chunk_size by default; a setting is clamped to 1 ..
//   compressed_file_chunk_size, so no setting lets a reader take more than
//   the default does. The file format does not change: a file of smaller
//   chunks is an ordinary chunk file; a reader with a smaller setting
//   refuses chunks larger than it.
// worker_count: the mappers of a pipeline whose writer or reader was given
//   no count of its own; 0 (the default) means one per processor.
// background_reading: a packed read storage reads a file of several chunks
//   on a reader thread of its own through a pipeline (the default); when
//   false, on the calling thread, one chunk when the reading needs it, with
//   no thread started (what a program does that reads many small files, or
//   must not start threads). The bytes and failures read are the same.
//
// A writer takes the settings when it is made, a reader or read storage
// when it starts reading; change them before that. Thread-safe.

#include <cstdint>

#include "storage/compressed_chunk.h"

struct chunk_file_settings
{
  std::uint64_t chunk_size = compressed_file_chunk_size;
  std::int32_t worker_count = 0;
  bool background_reading = true;
};

chunk_file_settings get_chunk_file_settings ();
void set_chunk_file_settings (const chunk_file_settings &settings);

// The mappers of a pipeline: `count` when above 0, else the setting's
// worker_count when above 0, else one per processor.
std::int32_t chunk_file_worker_count (std::int32_t count);

// The bytes of the stream in one chunk of a file written in pieces, as the
// settings give it now (see chunk_size).
std::uint64_t chunk_file_write_chunk_size ();
