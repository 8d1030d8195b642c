// Chunk files against the zstd command-line tools. For each kind of data
// (smooth float64 fields with noise, int32 cell ids, text, random bytes) a
// stream of 16 chunks is compressed into a chunk file and read back with 1
// and N mapper threads (N = processors), and the same bytes go through
// `zstd -2 -T<w>` and `pzstd -2 -p <w>` as child processes, file to file, in
// the same run. Every row reports MB/s (10^6 bytes of the raw stream per
// second) and the ratio raw / packed. Rows of a tool that is not installed
// are skipped with a note (Debian's package zstd has both:
// ORVAPI_EXTRA_PACKAGES=zstd scripts/setup). The files live in /dev/shm when it exists, so
// that the disk stays out of the comparison. Select them with
// --benchmark_filter='^(de)?compress/'; --benchmark_counters_tabular=true
// puts MB/s and ratio in columns.
//
// Printed before them: one chunk through each archiver, the shuffle kernels,
// and the packed storages on slowly varying doubles.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/chunk_file_data.h"
#include "bench/support/scratch_folder.h"
#include "foundation/process_launcher.h"
#include "foundation/processor_count.h"
#include "storage/archiver.h"
#include "storage/byte_shuffle.h"
#include "storage/compressed_chunk_reader_file.h"
#include "storage/compressed_chunk_writer_file.h"
#include "storage/compressed_file_reader.h"
#include "storage/compressed_file_writer.h"
#include "storage/vx_packed_file_read_storage.h"
#include "storage/vx_packed_file_write_storage.h"

using namespace bench_support;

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

// A folder in memory for the files of a benchmark.
struct scratch_folder : scratch_folder_t
{
  scratch_folder () : scratch_folder_t (true) {}
};

// One file name in a scratch folder.
struct scratch_file : scratch_folder
{
  std::string path = folder + "/stream.bin";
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

namespace
{
constexpr std::uint64_t stream_chunks = 16;

enum data_kind
{
  kind_float64,
  kind_int32_ids,
  kind_text,
  kind_random,
  kind_count
};

const char *const kind_names[kind_count]
  = { "float64_field", "int32_ids", "text", "random" };

// Connection lists of a 200 x 100 x n grid: each active cell with its three
// forward neighbours, as 32-bit cell numbers; one cell in ten is inactive.
std::vector<unsigned char> int32_ids (std::uint64_t n)
{
  constexpr std::int32_t nx = 200, nxy = 200 * 100;
  std::vector<unsigned char> bytes;
  bytes.reserve (n);
  xorshift random{ 0xD1B54A32D192ED03ull };
  for (std::int32_t cell = 0; bytes.size () + 16 <= n; ++cell)
    {
      if (random () % 10 == 0)
        continue;
      for (std::int32_t id : { cell, cell + 1, cell + nx, cell + nxy })
        append (bytes, id);
    }
  bytes.resize (n);
  return bytes;
}

// Lines of a simulation log.
std::vector<unsigned char> log_text (std::uint64_t n)
{
  std::vector<unsigned char> bytes;
  bytes.reserve (n + 256);
  xorshift random{ 0xA0761D6478BD642Full };
  char line[256];
  for (std::uint64_t step = 0; bytes.size () < n; ++step)
    {
      const int length = std::snprintf (
        line, sizeof line,
        "STEP %6llu TIME %10.4f DAYS WELL %s-%02d BHP %9.3f BARSA OIL "
        "%11.3f SM3/DAY WATER CUT %6.4f GOR %8.2f\n",
        static_cast<unsigned long long> (step), 0.25 * step,
        random () % 3 == 0 ? "INJ" : "PROD", static_cast<int> (random () % 40),
        180.0 + 40.0 * random.unit (), 2000.0 * random.unit (),
        random.unit (), 80.0 + 20.0 * random.unit ());
      bytes.insert (bytes.end (), line, line + length);
    }
  bytes.resize (n);
  return bytes;
}

std::vector<unsigned char> random_bytes (std::uint64_t n)
{
  std::vector<unsigned char> bytes (n);
  xorshift random{ 0x2545F4914F6CDD1Dull };
  for (std::uint64_t k = 0; k < n; k += 8)
    {
      const std::uint64_t value = random ();
      std::memcpy (bytes.data () + k, &value, std::min<std::uint64_t> (8, n - k));
    }
  return bytes;
}

std::vector<unsigned char> stream_of_kind (int kind, std::uint64_t n)
{
  switch (kind)
    {
    case kind_float64:
      return float64_field (n);
    case kind_int32_ids:
      return int32_ids (n);
    case kind_text:
      return log_text (n);
    default:
      return random_bytes (n);
    }
}

// The stream of one data kind and its files: the raw bytes, the chunk file
// and the tools' outputs. Only one kind is kept at a time (the rows of a
// kind run one after the other), so memory holds one stream.
struct kind_files : scratch_folder
{
  void switch_to (int kind_)
  {
    if (kind == kind_)
      return;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator (folder, ignored))
      std::filesystem::remove (entry.path (), ignored);
    kind = kind_;
    stream = stream_of_kind (kind, stream_chunks * compressed_file_chunk_size);
    std::FILE *out = std::fopen (raw ().c_str (), "wb");
    if (out)
      {
        std::fwrite (stream.data (), 1, stream.size (), out);
        std::fclose (out);
      }
  }

  std::string path (const char *suffix) const
  {
    return folder + "/" + kind_names[kind] + suffix;
  }
  std::string raw () const { return path (".raw"); }
  std::string chunks () const { return path (".chunks"); }

  int kind = -1;
  std::vector<unsigned char> stream;
};

kind_files &files_of (int kind)
{
  static kind_files files;
  files.switch_to (kind);
  return files;
}

std::uint64_t file_size_of (const std::string &path)
{
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size (path, error);
  return error ? 0 : size;
}

// Counts the decompressed bytes and drops them (on the reducer thread).
struct counting_receiver : chunk_receiver
{
  void receive_chunk (decompressed_chunk_t &chunk) override
  {
    bytes += chunk.size;
    if (status.ok () && !chunk.status.ok ())
      status = chunk.status;
    chunk.data.reset ();
  }
  void end_of_data () override {}

  std::uint64_t bytes = 0;
  orvn_error_t status;
};

orvn_error_t read_chunk_file (const std::string &path, std::int32_t workers,
                              std::uint64_t &bytes)
{
  compressed_chunk_reader_file source;
  orvn_error_t status = source.open (path);
  compressed_file_info info;
  if (status.ok ())
    status = source.read_header (info);
  if (!status.ok ())
    return status;
  counting_receiver receiver;
  compressed_file_reader reader;
  reader.set_worker_count (workers);
  status = reader.read_continue (&source, &receiver, info);
  bytes = receiver.bytes;
  return status.ok () ? receiver.status : status;
}

void report (benchmark::State &state, std::uint64_t raw, std::uint64_t packed,
             double seconds)
{
  const double moved = static_cast<double> (raw) * state.iterations ();
  state.counters["MB/s"] = moved / 1e6 / seconds;
  state.counters["ratio"]
    = packed > 0 ? static_cast<double> (raw) / packed : 0.0;
}

double seconds_since (std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double> (std::chrono::steady_clock::now ()
                                        - start)
    .count ();
}

void chunk_file_compress (benchmark::State &state, int kind,
                          std::int32_t workers)
{
  kind_files &files = files_of (kind);
  const auto start = std::chrono::steady_clock::now ();
  for (auto _ : state)
    {
      const orvn_error_t status
        = write_chunk_file (files.chunks (), files.stream, workers);
      if (!status.ok ())
        {
          state.SkipWithError (status.message.c_str ());
          return;
        }
    }
  report (state, files.stream.size (), file_size_of (files.chunks ()),
          seconds_since (start));
}

void chunk_file_decompress (benchmark::State &state, int kind,
                            std::int32_t workers)
{
  kind_files &files = files_of (kind);
  if (file_size_of (files.chunks ()) == 0)
    write_chunk_file (files.chunks (), files.stream, get_processor_count ());
  const auto start = std::chrono::steady_clock::now ();
  for (auto _ : state)
    {
      std::uint64_t bytes = 0;
      const orvn_error_t status
        = read_chunk_file (files.chunks (), workers, bytes);
      if (!status.ok () || bytes != files.stream.size ())
        {
          state.SkipWithError (status.ok () ? "short read"
                                            : status.message.c_str ());
          return;
        }
    }
  report (state, files.stream.size (), file_size_of (files.chunks ()),
          seconds_since (start));
}

// The program's full path along PATH, if it is installed.
std::optional<std::string> installed (const std::string &program)
{
  const char *search = std::getenv ("PATH");
  std::string folders = search ? search : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size ();)
    {
      std::size_t end = folders.find (':', start);
      if (end == std::string::npos)
        end = folders.size ();
      const std::string candidate
        = folders.substr (start, end - start) + "/" + program;
      if (end > start && ::access (candidate.c_str (), X_OK) == 0)
        return candidate;
      start = end + 1;
    }
  return std::nullopt;
}

// Runs the tool to its end; the wall time it took, or nothing after a
// failure (noted in the row).
std::optional<double> run_tool (benchmark::State &state,
                                const std::string &program,
                                const std::vector<std::string> &arguments)
{
  process_launch_options options (true);
  started_process_info child;
  const auto start = std::chrono::steady_clock::now ();
  const orvn_error_t status
    = options.launch (program, arguments, nullptr, &child, nullptr, nullptr);
  const double seconds = seconds_since (start);
  if (!status.ok ())
    {
      state.SkipWithError (status.message.c_str ());
      return std::nullopt;
    }
  return seconds;
}

// A command-line tool's row: `arguments` with "{in}" and "{out}" replaced
// by the files of the kind; `packed_suffix` names the compressed file whose
// size gives the ratio.
struct tool_row
{
  const char *program;
  std::vector<std::string> arguments;
  const char *packed_suffix;
  // The compressed file that decompression reads, made once beforehand.
  std::vector<std::string> prepare;
};

std::vector<std::string> with_files (const std::vector<std::string> &arguments,
                                     const kind_files &files,
                                     const char *packed_suffix)
{
  std::vector<std::string> filled;
  for (const std::string &argument : arguments)
    filled.push_back (argument == "{in}"    ? files.raw ()
                      : argument == "{out}" ? files.path (packed_suffix)
                                            : argument);
  return filled;
}

void tool_run (benchmark::State &state, int kind, tool_row row)
{
  const std::optional<std::string> program = installed (row.program);
  if (!program)
    {
      state.SkipWithError ((std::string (row.program)
                            + " is not installed: no comparison")
                             .c_str ());
      return;
    }
  kind_files &files = files_of (kind);
  const std::string packed = files.path (row.packed_suffix);
  if (!row.prepare.empty () && file_size_of (packed) == 0
      && !run_tool (state, *program,
                    with_files (row.prepare, files, row.packed_suffix)))
    return;
  const std::vector<std::string> arguments
    = with_files (row.arguments, files, row.packed_suffix);
  double total = 0;
  for (auto _ : state)
    {
      const std::optional<double> seconds
        = run_tool (state, *program, arguments);
      if (!seconds)
        return;
      state.SetIterationTime (*seconds);
      total += *seconds;
    }
  report (state, files.stream.size (), file_size_of (packed), total);
}

// Rows of one kind: compression, then decompression, each by the chunk file
// with 1 and N mappers beside the tools with 1 and N threads.
void register_kind (int kind)
{
  const std::int32_t n = get_processor_count ();
  const std::string kind_name = kind_names[kind];
  const std::string threads = std::to_string (n);
  auto chunk_row = [&] (const char *what, auto run, std::int32_t workers) {
    benchmark::RegisterBenchmark (
      (std::string (what) + "/" + kind_name + "/chunk_file/workers:"
       + std::to_string (workers))
        .c_str (),
      run, kind, workers)
      ->Unit (benchmark::kMillisecond)
      ->UseRealTime ();
  };
  auto cli_row = [&] (const char *what, const std::string &label,
                      tool_row row) {
    benchmark::RegisterBenchmark (
      (std::string (what) + "/" + kind_name + "/" + label).c_str (),
      tool_run, kind, std::move (row))
      ->Unit (benchmark::kMillisecond)
      ->UseManualTime ();
  };
  const std::vector<std::string> zstd_make
    = { "-2", "-T" + threads, "-q", "-f", "-o", "{out}", "{in}" };
  const std::vector<std::string> pzstd_make
    = { "-2", "-p", threads, "-q", "-f", "-o", "{out}", "{in}" };

  for (std::int32_t workers : { 1, n })
    chunk_row ("compress", chunk_file_compress, workers);
  for (const std::string &w : { std::string ("1"), threads })
    cli_row ("compress", "zstd -2 -T" + w,
             { "zstd", { "-2", "-T" + w, "-q", "-f", "-o", "{out}", "{in}" },
               ".zst", {} });
  for (const std::string &w : { std::string ("1"), threads })
    cli_row ("compress", "pzstd -2 -p " + w,
             { "pzstd", { "-2", "-p", w, "-q", "-f", "-o", "{out}", "{in}" },
               ".pzst", {} });

  for (std::int32_t workers : { 1, n })
    chunk_row ("decompress", chunk_file_decompress, workers);
  cli_row ("decompress", "zstd -d",
           { "zstd", { "-d", "-q", "-f", "-o", "/dev/null", "{out}" }, ".zst",
             zstd_make });
  for (const std::string &w : { std::string ("1"), threads })
    cli_row ("decompress", "pzstd -d -p " + w,
             { "pzstd",
               { "-d", "-p", w, "-q", "-f", "-o", "/dev/null", "{out}" },
               ".pzst", pzstd_make });
}

const bool comparisons_registered = [] {
  for (int kind = 0; kind < kind_count; ++kind)
    register_kind (kind);
  return true;
}();
}
