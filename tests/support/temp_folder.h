#pragma once

#include <filesystem>
#include <fstream>
#include <string>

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

  std::string root;
};
