#pragma once

// The description of one project data store: its kind, an optional
// location and a path. Value types; safe to copy between threads.
//
// Store kinds: 0 keeps every key as a plain file; 2 as a compressed chunk
// file made with the zstd archiver. Kinds 1 and 3 behave as kind 0 wherever
// a kind is tested; kind 4 differs only in that its path is the store's
// folder itself, where kinds 0 to 3 take the path as a sub-folder of the
// folder the store is created in.

#include <optional>
#include <string>

enum project_data_store_kind_t : int
{
  project_data_store_plain = 0,
  project_data_store_packed = 2,
  project_data_store_located = 4
};

// Where a located store (kind 4) lives; the store only copies and compares
// these texts.
struct project_data_store_location
{
  std::string server;
  std::string database;
  std::string project;

  friend bool operator== (const project_data_store_location &,
                          const project_data_store_location &) = default;
};

struct project_data_store_info
{
  int kind = project_data_store_packed;
  std::optional<project_data_store_location> location;
  std::string path;

  // Kind 2, no location, empty path.
  project_data_store_info () = default;
  // Kinds 0 to 3: that kind, no location, the path ("" when absent). Kind 4:
  // an empty location and the path, or a new UUID text when absent. Any
  // other kind: the default record.
  explicit project_data_store_info (int kind,
                                    const char *path = nullptr);

  // Kinds and locations are compared; paths are not.
  friend bool operator== (const project_data_store_info &a,
                          const project_data_store_info &b)
  {
    return a.kind == b.kind && a.location == b.location;
  }
};

// Whether a store of this kind keeps its keys as compressed chunk files.
inline bool project_data_store_is_packed (int kind)
{
  return kind == project_data_store_packed;
}
