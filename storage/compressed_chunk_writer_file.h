#pragma once

// Writes a compressed chunk file: open skips the 128-byte header area, the
// chunks follow in the order given, the header goes to offset 0 last, and
// finish flushes and closes the file, reporting any write the system could
// not complete. Owns its stream (closed by finish or the destructor). One
// thread at a time.
//
// A file that exists already is written over in place rather than emptied
// first, so that its pages are reused instead of being given back to the
// system and taken again (which costs more than the writing itself): open
// blanks its header area at once, so the file reads as no chunk file until
// the new header is written; write_header cuts the file at the end of the
// chunks before it writes the header.

#include <cstdio>
#include <string>

#include "storage/compressed_chunk_io.h"

class compressed_chunk_writer_file : public compressed_chunk_writer
{
public:
  compressed_chunk_writer_file () = default;
  compressed_chunk_writer_file (const compressed_chunk_writer_file &) = delete;
  compressed_chunk_writer_file &operator= (const compressed_chunk_writer_file &)
    = delete;
  ~compressed_chunk_writer_file () override;

  // Creates the file's folder with its parents and the file itself (new or
  // truncated), positioned at the first chunk.
  orvn_error_t open (const std::string &path);
  orvn_error_t write_bytes (const void *data, std::uint64_t n);

  orvn_error_t write_header (const compressed_file_info &info) override;
  orvn_error_t write_chunk (const compressed_chunk_t &chunk) override;
  orvn_error_t finish () override;

private:
  orvn_error_t write_failure () const;

  std::string path;
  std::FILE *stream = nullptr;
};
