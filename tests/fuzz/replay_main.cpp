// Replays a fuzz target's seed corpus: every regular file of the folder given
// as the only argument, in name order, plus one empty input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size);

int main (int argc, char **argv)
{
  if (argc != 2)
    {
      std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
      return 2;
    }
  std::vector<std::filesystem::path> inputs;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator (argv[1], error))
    if (entry.is_regular_file ())
      inputs.push_back (entry.path ());
  std::sort (inputs.begin (), inputs.end ());

  LLVMFuzzerTestOneInput (nullptr, 0);
  for (const auto &path : inputs)
    {
      std::ifstream in (path, std::ios::binary);
      const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)),
                                        std::istreambuf_iterator<char> ());
      LLVMFuzzerTestOneInput (bytes.data (), bytes.size ());
    }
  std::printf ("replayed %zu inputs from %s\n", inputs.size () + 1, argv[1]);
  return 0;
}
