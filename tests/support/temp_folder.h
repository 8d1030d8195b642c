#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

// A fresh folder under the system's temporary folder, removed with all its
// contents when the object goes.
class temp_folder
{
public:
  temp_folder () : temp_folder (std::filesystem::temp_directory_path ()) {}
  // A fresh folder under the given one.
  explicit temp_folder (const std::filesystem::path &parent)
  {
    std::string pattern = (parent / "orvapi-test-XXXXXX").string ();
    if (::mkdtemp (pattern.data ()))
      root = pattern;
  }
  temp_folder (const temp_folder &) = delete;
  temp_folder &operator= (const temp_folder &) = delete;
  ~temp_folder ()
  {
    std::error_code ignored;
    std::filesystem::remove_all (root, ignored);
  }

  // The path of a name inside the folder.
  std::string operator/ (const std::string &name) const { return root + "/" + name; }

  // Writes a file inside the folder and gives its path.
  std::string write (const std::string &name, const std::string &bytes) const
  {
    const std::string path = *this / name;
    std::ofstream (path, std::ios::binary) << bytes;
    return path;
  }

  // The bytes of a file inside the folder; empty when there is none.
  std::string text (const std::string &name) const
  {
    std::ifstream file (*this / name, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char> ());
  }

  // The names of what the folder holds, in order.
  std::vector<std::string> names () const
  {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator (root))
      found.push_back (entry.path ().filename ().string ());
    std::sort (found.begin (), found.end ());
    return found;
  }

  std::string root;
};
