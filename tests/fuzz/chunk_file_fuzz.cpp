// Reads any bytes as a compressed chunk file: the header parser, the chunk
// reader's size checks, the archivers' decompression and the packed read
// storage. Nothing may crash, hang or grow without bound, and a read that
// ends in success must have delivered every byte the header promised.
//
// The bytes go to an anonymous in-memory file that the reader opens by its
// /proc/self/fd name, so no disk is touched and nothing is left behind.
//
// Speed: chunks are limited to 16 KiB here (the library's chunk file
// settings; every seed's chunks fit), so no input makes the reader take
// 10 MiB buffers; and a file of several chunks is read on this thread, one
// chunk at a time (the settings' background reading off), because starting
// and ending the reader and pipeline threads of every such file would cost
// far more than the reading. The pipeline is still checked: one input in
// `background_sample` (picked by a digest of its bytes, so the same input
// always is) is read a second time in the background, and both readings
// must give the same bytes and outcome.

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
constexpr std::size_t background_sample = 64;

void require (bool condition)
{
  if (!condition)
    std::abort ();
}

// The one in-memory file of this process, refilled for every input.
struct memory_file
{
  memory_file () : descriptor (memfd_create ("chunk_file_fuzz", 0))
  {
    require (descriptor >= 0);
    path = "/proc/self/fd/" + std::to_string (descriptor);
  }

  void fill (const std::uint8_t *data, std::size_t size)
  {
    require (ftruncate (descriptor, 0) == 0);
    for (std::size_t at = 0; at < size;)
      {
        const ssize_t written = pwrite (descriptor, data + at, size - at,
                                        static_cast<off_t> (at));
        require (written > 0);
        at += static_cast<std::size_t> (written);
      }
  }

  int descriptor;
  std::string path;
};

std::uint64_t fnv1a (std::uint64_t digest, const unsigned char *bytes,
                     std::uint64_t count)
{
  for (std::uint64_t k = 0; k < count; ++k)
    digest = (digest ^ bytes[k]) * 0x100000001b3ull;
  return digest;
}

constexpr std::uint64_t fnv1a_start = 0xcbf29ce484222325ull;

// What one reading of the file gave.
struct outcome
{
  // FNV-1a over the bytes delivered, in order.
  std::uint64_t digest = fnv1a_start;
  std::uint64_t delivered = 0;
  bool complete = false;
  orvn_error_t status;

  void take (const unsigned char *bytes, std::uint64_t count)
  {
    digest = fnv1a (digest, bytes, count);
    delivered += count;
  }

  bool operator== (const outcome &other) const
  {
    return digest == other.digest && delivered == other.delivered
           && complete == other.complete
           && status.ok () == other.status.ok ()
           && status.message == other.status.message;
  }
};

std::unique_ptr<vx_packed_file_read_storage>
open_storage (const std::string &path)
{
  auto source = std::make_unique<compressed_chunk_reader_file> ();
  require (source->open (path).ok ());
  return std::make_unique<vx_packed_file_read_storage> (
    flexible_ptr<compressed_chunk_reader> (std::move (source)));
}

// Reads the stream in pieces of growing size, with a mark taken after the
// first byte and restored once the rest has been read.
void read_through (vx_packed_file_read_storage &storage, outcome &result)
{
  // One buffer for every input.
  static std::vector<unsigned char> buffer (1 << 16);
  if (storage.read (buffer.data (), 1) != 1)
    return;
  result.take (buffer.data (), 1);
  const std::uint64_t promised = storage.position () + storage.remaining ();
  std::any mark = storage.save_position (0);
  std::uint64_t piece = 7;
  while (storage.is_open () && storage.remaining () > 0)
    {
      const std::uint64_t want = std::min<std::uint64_t> (piece, buffer.size ());
      const std::uint64_t got = storage.read (buffer.data (), want);
      result.take (buffer.data (), got);
      if (got < want)
        break;
      piece = piece * 3 + 1;
    }
  result.complete = storage.is_open () && storage.remaining () == 0;
  require (!result.complete || storage.position () == promised);
  if (result.complete && promised > 1)
    {
      // The first chunk is still kept for the mark: reading it again needs
      // no file access and must succeed.
      require (storage.restore_position (&mark) && storage.position () == 1
               && storage.read (buffer.data (), 1) == 1
               && storage.skip (promised - 2));
    }
  mark = std::any ();
}

outcome read_file (const std::string &path, bool background)
{
  set_chunk_file_settings ({ .chunk_size = fuzz_chunk_size,
                             .worker_count = 1,
                             .background_reading = background });
  outcome result;
  auto storage = open_storage (path);
  read_through (*storage, result);
  result.status = storage->finish ();
  // A storage that reports success has delivered the whole stream.
  require (!result.status.ok () || storage->remaining () == 0);
  return result;
}
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t *data,
                                       std::size_t size)
{
  static memory_file file;
  file.fill (data, size);

  const outcome here = read_file (file.path, false);
  if (fnv1a (fnv1a_start, data, size) % background_sample == 0)
    require (read_file (file.path, true) == here);
  return 0;
}
