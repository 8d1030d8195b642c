#pragma once

// The three interfaces between compressed chunk files and their drivers:
// a sink that writes chunks and the header, a source that reads them, and a
// receiver that takes decompressed chunks in stream order. Implementations
// are used by one thread at a time; a receiver fed by the pipeline is called
// on its reducer thread.

#include "foundation/error_record.h"
#include "storage/compressed_chunk.h"
#include "storage/compressed_file_info.h"

class compressed_chunk_writer
{
public:
  virtual ~compressed_chunk_writer () = default;
  virtual orvn_error_t write_header (const compressed_file_info &info) = 0;
  virtual orvn_error_t write_chunk (const compressed_chunk_t &chunk) = 0;
  // Completes the file; a failure means the file cannot be trusted.
  virtual orvn_error_t finish () = 0;
};

class compressed_chunk_reader
{
public:
  virtual ~compressed_chunk_reader () = default;
  virtual orvn_error_t read_header (compressed_file_info &info) = 0;
  virtual orvn_error_t read_chunk (compressed_chunk_t &chunk) = 0;
};

class chunk_receiver
{
public:
  virtual ~chunk_receiver () = default;
  // May take the byte array and the status text out of `chunk`; leaves its
  // size in place.
  virtual void receive_chunk (decompressed_chunk_t &chunk) = 0;
  virtual void end_of_data () = 0;
};
