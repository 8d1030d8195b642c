#pragma once

// Helpers of the data store tests: a store in a fresh folder, blobs as
// texts, and a picture of a folder tree on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "storage/separate_files_data_store.h"
#include "support/temp_folder.h"

inline data_store_key_t data_key (const std::string &name)
{
  return { name, data_store_key_data };
}

inline data_store_key_t resource_key (const std::string &name)
{
  return { name, data_store_key_resource };
}

inline orvn_error_t put (data_store &store, const std::string &name,
                         const std::string &text)
{
  return store.write (data_key (name), text.data (), text.size ());
}

// The key's blob, or "failure: " and the message.
inline std::string get (data_store &store, const std::string &name)
{
  std::unique_ptr<std::uint8_t[]> data;
  std::uint64_t size = 0;
  const orvn_error_t status = store.read_all (data_key (name), data, size);
  if (!status.ok ())
    return "failure: " + status.message;
  return std::string (reinterpret_cast<const char *> (data.get ()), size);
}

inline std::string file_text (const std::string &path)
{
  std::ifstream in (path, std::ios::binary);
  return std::string (std::istreambuf_iterator<char> (in), {});
}

// Every entry under the folder: files with their content, folders with "/".
inline std::map<std::string, std::string> disk_picture (const std::string &root)
{
  std::map<std::string, std::string> picture;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator (root, error);
       it != std::filesystem::recursive_directory_iterator (); ++it)
    {
      const std::string relative
        = std::filesystem::relative (it->path (), root).string ();
      picture[relative] = it->is_directory () ? std::string ("/")
                                              : file_text (it->path ());
    }
  return picture;
}

// A store of the test's kind in a fresh folder, at <folder>/store.
class data_store_fixture : public ::testing::TestWithParam<int>
{
protected:
  std::unique_ptr<separate_files_data_store> open_store (int kind)
  {
    return std::make_unique<separate_files_data_store> (
      project_data_store_info (kind, "store"), folder.root);
  }
  std::string in_store (const std::string &name) const
  {
    return folder / ("store/" + name);
  }

  temp_folder folder;
  std::unique_ptr<separate_files_data_store> store = open_store (GetParam ());
};

inline std::string kind_name (const ::testing::TestParamInfo<int> &info)
{
  return "kind_" + std::to_string (info.param);
}
