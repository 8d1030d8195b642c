#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class simulator_run_options;

// The user files of a model that exist on disk: user include files, user
// maps and schedule files, each with its group, kind and display name, in
// the order in which the simulator's user interface lists them.
//
// A list belongs to one run-options record and reads that record's user
// names (user folder, user base, include-name list, model name); it lives
// and dies with the record, is used on the record owner's thread and reads
// the disk only in build_user_map_list and schedule_files.

struct user_map_entry_t
{
  std::string path;
  int32_t group = 0;
  int32_t kind = 0;
  // The display name; empty for most entries.
  std::string name;
  uint8_t enabled = 1;
};

// The label of entry index (0 to 8) of the include-name list, e.g.
// "Permeability along X"; "" for any other index. Static text.
const char *user_map_label (int index);

class user_map_list_t
{
public:
  explicit user_map_list_t (const simulator_run_options &owner) : owner (owner) {}
  user_map_list_t (const user_map_list_t &) = delete;
  user_map_list_t &operator= (const user_map_list_t &) = delete;

  // Empties the list, then appends the user files that exist: the fixed user
  // includes (runspec, multipliers, pvt, rp, equil, sum), the user maps of
  // the include-name list, the remaining history-matching includes, the
  // summary-list include for source (when not empty, without testing that it
  // exists), the user schedule include and the schedule files.
  void build_user_map_list (const std::string &source);

  // user base + "_sum_list_" + text + ".inc".
  std::string sum_list_include_name (const std::string &text) const;

  // The files of the user folder named model name + "_schedule_" (more:
  // "_more_schedule_") + ... + ".inc", both parts compared without ASCII
  // case, sorted by their names, each with the user folder in front. With
  // last_number, the number read with "%d" from the last name just after
  // that prefix (left alone when none can be read). True when any was found.
  bool schedule_files (bool more, std::vector<std::string> &files, int *last_number = nullptr) const;

  const std::vector<user_map_entry_t> &entries () const { return list; }
  // The paths of the entries, ordered.
  const std::set<std::string> &names_in_use () const { return names; }

  // Fixed user include entry 0 to 12: user base + its ending, with its
  // group and kind (entry 0 "_runspec.inc" ... 12 ".sum"); any other entry
  // has an empty path, group 10 and kind 17.
  user_map_entry_t fixed_user_include (int entry) const;

private:
  void append (user_map_entry_t entry);
  void append_fixed_if_exists (int entry);
  std::string schedule_display_name (const std::string &path, const std::string &ending) const;

  const simulator_run_options &owner;
  std::vector<user_map_entry_t> list;
  std::set<std::string> names;
};
