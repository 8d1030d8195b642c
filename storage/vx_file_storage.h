#pragma once

// A positioned byte storage over a plain file, opened at construction to
// read ("rb") or to write ("wb", creating missing folders). An open that
// fails leaves a closed storage: is_open false, transfers move nothing,
// finish reports success. The position is counted here, never asked of the
// stream; the size is taken once at construction (all bits set for a file
// that is not a regular one; 0 for a file opened to write). The stream gets
// a full 1 MiB buffer.
//
// finish of a storage opened to write flushes and closes the file and
// reports a failure ("Cannot write to file %s") when any byte could not be
// written; the storage is closed afterwards. Otherwise the destructor closes
// the stream. Position marks hold a std::uint64_t absolute position. Owns
// its stream; one thread at a time.

#include <cstdio>
#include <memory>
#include <string>

#include "storage/vx_abstract_storage.h"

class vx_file_storage : public vx_abstract_storage
{
public:
  vx_file_storage (const char *path, bool for_reading);
  vx_file_storage (const vx_file_storage &) = delete;
  vx_file_storage &operator= (const vx_file_storage &) = delete;
  ~vx_file_storage () override;

  bool is_open () override { return stream != nullptr; }
  std::uint64_t position () override { return at; }
  std::any save_position (std::uint64_t offset) const override;
  bool restore_position (const std::any *mark) override;
  std::uint64_t remaining () override;
  std::uint64_t write (const void *data, std::uint64_t n) override;
  std::uint64_t read (void *buffer, std::uint64_t n) override;
  std::uint64_t size () override { return total; }
  bool skip (std::uint64_t n) override;
  orvn_error_t finish () override;

private:
  bool seek_to (std::uint64_t target);
  void open (const char *path, bool for_reading);

  std::FILE *stream = nullptr;
  std::uint64_t at = 0;
  std::uint64_t total = 0;
  std::string file_path;
  bool writing = false;
  orvn_error_t outcome;
  std::unique_ptr<char[]> stream_buffer;
};
