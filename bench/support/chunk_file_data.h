#pragma once

// What the chunk-file benchmarks compress: a float64 field as a simulator
// writes it, and the writing of a stream as a chunk file of zstd chunks.
// Header-only, for bench programs.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "storage/archiver.h"
#include "storage/compressed_chunk_writer_file.h"
#include "storage/compressed_file_writer.h"

namespace bench_support
{

struct xorshift
{
  std::uint64_t state;
  std::uint64_t operator() ()
  {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // Uniform in [0, 1).
  double unit () { return static_cast<double> ((*this) () >> 11) * 0x1p-53; }
};

template <typename T>
inline void append (std::vector<unsigned char> &bytes, const T &value)
{
  const auto *raw = reinterpret_cast<const unsigned char *> (&value);
  bytes.insert (bytes.end (), raw, raw + sizeof value);
}

// A pressure field over a grid of 4096-cell rows: smooth in space, with
// noise in the last digits as a solver leaves it.
inline std::vector<unsigned char> float64_field (std::uint64_t n)
{
  std::vector<unsigned char> bytes;
  bytes.reserve (n);
  xorshift random{ 0x9E3779B97F4A7C15ull };
  for (std::uint64_t k = 0; bytes.size () + 8 <= n; ++k)
    {
      const double x = static_cast<double> (k % 4096);
      const double y = static_cast<double> (k / 4096);
      const double value = 250.0 + 20.0 * std::sin (x * 0.0015)
                                     * std::cos (y * 0.01)
                           + 0.002 * y + 1e-4 * (random.unit () - 0.5);
      append (bytes, value);
    }
  bytes.resize (n);
  return bytes;
}

// The stream as a chunk file of zstd chunks, compressed by `workers`
// mappers.
inline orvn_error_t write_chunk_file (const std::string &path,
                               const std::vector<unsigned char> &stream,
                               std::int32_t workers)
{
  compressed_chunk_writer_file sink;
  orvn_error_t status = sink.open (path);
  if (!status.ok ())
    return status;
  const auto packer = make_archiver (archiver_type_zstd);
  compressed_file_writer writer (packer.get ());
  writer.set_worker_count (workers);
  writer.start_writing (&sink);
  writer.write_data (flexible_ptr<unsigned char[]> (
                       const_cast<unsigned char *> (stream.data ())),
                     stream.size ());
  return writer.finalize ();
}

} // namespace bench_support
