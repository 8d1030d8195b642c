// Reads any bytes as a compressed chunk file: the header parser, the chunk
// reader's size checks, the archivers' decompression and the packed read
// storage (a single chunk on this thread, several on the pipeline). Nothing
// may crash, hang or grow without bound, and a read that ends in success
// must have delivered every byte the header promised.
//
// The bytes go to an anonymous in-memory file that the reader opens by its
// /proc/self/fd name, so no disk is touched and nothing is left behind.
//
// Chunks are limited to 16 KiB here (the library's chunk file settings),
// and files of several chunks are decompressed by one mapper: an input then
// costs microseconds, not the mapping and freeing of 10 MiB chunk buffers
// and a thread per processor. The checks do not depend on the chunk size,
// and every seed's chunks fit in 16 KiB.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "storage/chunk_file_settings.h"
#include "storage/compressed_chunk_reader_file.h"
#include "storage/vx_packed_file_read_storage.h"

namespace
{
constexpr std::uint64_t fuzz_chunk_size = 16 << 10;

// The one in-memory file of this process, refilled for every input.
struct memory_file
{
  memory_file () : descriptor (memfd_create ("chunk_file_fuzz", 0))
  {
    if (descriptor < 0)
      std::abort ();
    path = "/proc/self/fd/" + std::to_string (descriptor);
  }

  void fill (const std::uint8_t *data, std::size_t size)
  {
    if (ftruncate (descriptor, 0) != 0)
      std::abort ();
    for (std::size_t at = 0; at < size;)
      {
        const ssize_t written = pwrite (descriptor, data + at, size - at,
                                        static_cast<off_t> (at));
        if (written <= 0)
          std::abort ();
        at += static_cast<std::size_t> (written);
      }
  }

  int descriptor;
  std::string path;
};

std::unique_ptr<vx_packed_file_read_storage>
open_storage (const std::string &path)
{
  auto source = std::make_unique<compressed_chunk_reader_file> ();
  if (!source->open (path).ok ())
    std::abort ();
  return std::make_unique<vx_packed_file_read_storage> (
    flexible_ptr<compressed_chunk_reader> (std::move (source)));
}

// Reads the stream in pieces of growing size, with a mark taken after the
// first byte and restored once the rest has been read.
void read_through (vx_packed_file_read_storage &storage)
{
  // One buffer for every input.
  static std::vector<unsigned char> buffer (1 << 16);
  if (storage.read (buffer.data (), 1) != 1)
    return;
  const std::uint64_t promised = storage.position () + storage.remaining ();
  std::any mark = storage.save_position (0);
  std::uint64_t piece = 7;
  while (storage.is_open () && storage.remaining () > 0)
    {
      const std::uint64_t want = std::min<std::uint64_t> (piece, buffer.size ());
      if (storage.read (buffer.data (), want) < want)
        break;
      piece = piece * 3 + 1;
    }
  const bool complete = storage.is_open () && storage.remaining () == 0;
  if (complete && storage.position () != promised)
    std::abort ();
  if (complete && promised > 1)
    {
      // The first chunk is still kept for the mark: reading it again needs
      // no file access and must succeed.
      if (!storage.restore_position (&mark) || storage.position () != 1
          || storage.read (buffer.data (), 1) != 1
          || !storage.skip (promised - 2))
        std::abort ();
    }
  mark = std::any ();
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t *data,
                                       std::size_t size)
{
  static const bool small_chunks
    = (set_chunk_file_settings ({ .chunk_size = fuzz_chunk_size, .worker_count = 1 }), true);
  (void) small_chunks;
  static memory_file file;
  file.fill (data, size);

  auto storage = open_storage (file.path);
  read_through (*storage);
  const orvn_error_t status = storage->finish ();
  // A storage that reports success has delivered the whole stream.
  if (status.ok () && storage->remaining () > 0)
    std::abort ();
  return 0;
}
