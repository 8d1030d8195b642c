#pragma once

// The words of a command-line value that lists several separated by commas
// ("1,50,1000"). Header-only, for bench programs.

#include <string>
#include <vector>

namespace bench_support
{

inline std::vector<std::string> words_of (const std::string &list)
{
  std::vector<std::string> words;
  for (size_t at = 0; at < list.size ();)
    {
      const size_t comma = list.find (',', at);
      words.push_back (list.substr (at, comma - at));
      at = comma == std::string::npos ? list.size () : comma + 1;
    }
  return words;
}

} // namespace bench_support
