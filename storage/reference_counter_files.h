#pragma once

// Reference counters of the keys of a separate-files data store. A key file
// with more than one reference has one empty companion file beside it, named
// after the key file with ".counter." and the count in decimal (no sign, no
// leading zeros) appended, for example grid.res.counter.3 beside grid.res.
// No companion means one reference.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/error_record.h"

struct reference_counter_t
{
  std::string path;
  int count = 0;
};

// The companion of the key file at `key_path` for `count` references.
std::string counter_file_path (const std::string &key_path, int count);

// The count of a companion name's digits after ".counter."; false for an
// empty text, a sign, a leading zero, other characters or a value beyond int.
bool parse_counter_number (std::string_view digits, int &count);

// The counter files of the keys that one commit touches. Each folder is
// listed once, on the first question about one of its keys, and every change
// made through the index keeps it up to date, so a commit costs one listing
// per folder however many keys it touches. Names are compared exactly; no
// pattern is ever built from a key. One thread at a time.
class reference_counter_index
{
public:
  // The one counter file of the key file at `key_path`, or none; a failure
  // when there are more.
  orvn_error_t read_reference_counter (const std::string &key_path,
                                       std::optional<reference_counter_t> &counter);

  // Sets the count of a key that has at most one counter file: renames the
  // existing file, or makes a new empty one, for a count above 1; deletes
  // it for a count of 1 or less. 0 on success, -1 when a file operation
  // failed, 1 when the new file could not be created.
  int set_reference_counter (const std::string &key_path, int count);

  // Deletes the key's one counter file, if it has one. 0 or -1.
  int remove_counter (const std::string &key_path);

private:
  using folder_counters = std::map<std::string, std::vector<reference_counter_t>>;

  const folder_counters &list_folder (const std::string &folder);
  std::vector<reference_counter_t> &entry (const std::string &key_path);

  std::map<std::string, folder_counters> folders;
};
