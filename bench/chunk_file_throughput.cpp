#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/archiver.h"
#include "storage/byte_shuffle.h"
#include "storage/compressed_chunk_reader_file.h"
#include "storage/compressed_chunk_writer_file.h"
#include "storage/vx_packed_file_read_storage.h"
#include "storage/vx_packed_file_write_storage.h"

namespace
{
constexpr std::size_t chunk = compressed_file_chunk_size;

// Slowly varying doubles: the kind of data the store holds.
std::vector<unsigned char> sample (std::size_t n)
{
  std::vector<unsigned char> bytes (n);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  double value = 1000.0;
  for (std::size_t k = 0; k + 8 <= n; k += 8)
    {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      value += static_cast<double> (state % 1000) / 1000.0 - 0.5;
      std::memcpy (bytes.data () + k, &value, 8);
    }
  return bytes;
}

const std::vector<unsigned char> &one_chunk ()
{
  static const auto bytes = sample (chunk);
  return bytes;
}

// A file name in a fresh temporary folder, removed at exit.
struct scratch_file
{
  scratch_file ()
  {
    std::string pattern
      = (std::filesystem::temp_directory_path () / "orvapi-bench-XXXXXX")
          .string ();
    if (::mkdtemp (pattern.data ()))
      folder = pattern;
    path = folder + "/stream.bin";
  }
  ~scratch_file ()
  {
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
  }
  std::string folder, path;
};
}

// One 10 MiB chunk through each archiver (0 none, 1 zlib, 2 zstd).
static void archiver_compress (benchmark::State &state)
{
  const auto packer = make_archiver (static_cast<std::int32_t> (state.range (0)));
  const auto &raw = one_chunk ();
  std::uint64_t packed = 0;
  for (auto _ : state)
    {
      compressed_chunk_t out = packer->compress (raw.data (), raw.size ());
      packed = out.packed_size;
      benchmark::DoNotOptimize (out.data.get ());
    }
  state.SetBytesProcessed (state.iterations () * raw.size ());
  state.counters["ratio"] = static_cast<double> (raw.size ()) / packed;
}
BENCHMARK (archiver_compress)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

static void archiver_decompress (benchmark::State &state)
{
  const auto packer = make_archiver (static_cast<std::int32_t> (state.range (0)));
  const auto &raw = one_chunk ();
  const compressed_chunk_t packed = packer->compress (raw.data (), raw.size ());
  std::vector<unsigned char> out (raw.size ());
  for (auto _ : state)
    {
      orvn_error_t status = packer->decompress (packed, out.data (), out.size ());
      benchmark::DoNotOptimize (status.success);
    }
  state.SetBytesProcessed (state.iterations () * raw.size ());
}
BENCHMARK (archiver_decompress)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// The shuffle kernels over one block: 0 plain, 1 SSE4.1.
static void shuffle_block (benchmark::State &state)
{
  if (state.range (0) == 1 && !byte_shuffle_sse41_supported ())
    {
      state.SkipWithError ("no SSE4.1");
      return;
    }
  const auto kernel = state.range (0) == 1 ? byte_shuffle_8_sse41
                                           : byte_shuffle_8_scalar;
  const auto raw = sample (byte_shuffle_block_size);
  std::vector<unsigned char> out (byte_shuffle_block_size);
  for (auto _ : state)
    {
      kernel (raw.data (), out.data ());
      benchmark::DoNotOptimize (out.data ());
    }
  state.SetBytesProcessed (state.iterations () * byte_shuffle_block_size);
}
BENCHMARK (shuffle_block)->Arg (0)->Arg (1);

// A stream of the given number of chunks written to a zstd chunk file
// through the packed write storage, in 1 MiB writes.
static void packed_file_write (benchmark::State &state)
{
  const std::size_t chunks = static_cast<std::size_t> (state.range (0));
  const auto &piece = one_chunk ();
  scratch_file file;
  for (auto _ : state)
    {
      auto sink = std::make_unique<compressed_chunk_writer_file> ();
      if (!sink->open (file.path).ok ())
        {
          state.SkipWithError ("cannot open the file");
          return;
        }
      vx_packed_file_write_storage storage (
        flexible_ptr<compressed_chunk_writer> (std::move (sink)));
      for (std::size_t c = 0; c < chunks; ++c)
        for (std::size_t at = 0; at < chunk; at += 1 << 20)
          storage.write (piece.data () + at, 1 << 20);
      if (!storage.finish ().ok ())
        state.SkipWithError ("write failed");
    }
  state.SetBytesProcessed (state.iterations () * chunks * chunk);
}
BENCHMARK (packed_file_write)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime ();

// The same file read back through the packed read storage in 64 KiB reads.
static void packed_file_read (benchmark::State &state)
{
  const std::size_t chunks = static_cast<std::size_t> (state.range (0));
  const auto &piece = one_chunk ();
  scratch_file file;
  {
    auto sink = std::make_unique<compressed_chunk_writer_file> ();
    sink->open (file.path);
    vx_packed_file_write_storage storage (
      flexible_ptr<compressed_chunk_writer> (std::move (sink)));
    for (std::size_t c = 0; c < chunks; ++c)
      storage.write (piece.data (), chunk);
    storage.finish ();
  }
  std::vector<unsigned char> buffer (1 << 16);
  for (auto _ : state)
    {
      auto source = std::make_unique<compressed_chunk_reader_file> ();
      source->open (file.path);
      vx_packed_file_read_storage storage (
        flexible_ptr<compressed_chunk_reader> (std::move (source)));
      std::uint64_t total = 0;
      while (std::uint64_t got = storage.read (buffer.data (), buffer.size ()))
        total += got;
      if (total != chunks * chunk || !storage.finish ().ok ())
        state.SkipWithError ("read failed");
    }
  state.SetBytesProcessed (state.iterations () * chunks * chunk);
}
BENCHMARK (packed_file_read)->Arg (8)->Unit (benchmark::kMillisecond)->UseRealTime ();
