/*
 * Builds the ordered list of a model's user files that exist on disk, each tagged with a group, a
 * kind and an optional display name. fixed_includes turns an entry number into a file ending under
 * the owner's user base. build_user_map_list walks those entries in a set order and puts the
 * owner's include names and the schedule files between and after them. Every entry passes through
 * append, which keeps the list and the name set together.
 */
#include "dispatcher/run_layout/user_maps.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "dispatcher/run_layout/simulator_run_options.h"
#include "foundation/file_name_constants.h"
#include "foundation/file_system.h"
#include "foundation/folder_listing.h"
#include "foundation/message_catalogue.h"
#include "foundation/string_utils.h"

namespace
{
// Labels of include-name positions 0 to 8, in that order; user_map_label guards the index.
constexpr const char *user_map_labels[] = {
  "Permeability along X", "Permeability along Y", "Permeability along Z",
  "Trans. Mult. along X", "Trans. Mult. along Y", "Trans. Mult. along Z",
  "Trans. Mult. along X-", "Trans. Mult. along Y-", "Trans. Mult. along Z-",
};

// One fixed user include: ending is appended to the owner's user base, and a null ending gives an
// empty path.
struct fixed_include_t
{
  const std::string *ending;
  int32_t group;
  int32_t kind;
};

// Indexed by entry; the kind is the entry number.
const fixed_include_t fixed_includes[] = {
  { &ending_runspec_inc, 1, 0 },
  { &ending_hm_mult_by_regs_inc, 2, 1 },
  { &ending_hm_edit_endscale_inc, 4, 2 },
  { &ending_hm_mult_faults_inc, 2, 3 },
  { &ending_hm_mult_by_layers_inc, 2, 4 },
  { &ending_hm_mult_trans_by_regs_inc, 2, 5 },
  { &ending_hm_mult_porv_by_regs_inc, 3, 6 },
  { &ending_hm_mult_perm_by_regs_inc, 2, 7 },
  { &ending_hm_adjust_kv_kh_inc, 2, 8 },
  { &ending_pvt_inc, 4, 9 },
  { &ending_rp_inc, 4, 10 },
  { &ending_equil_inc, 7, 11 },
  { &suffix_sum, 8, 12 },
};
constexpr fixed_include_t unknown_include = { nullptr, 10, 17 };

// Group and kind of entries built outside fixed_includes; the summary-list pair equals fixed entry
// 12's, and the user-map group is the one most multiplier includes use.
constexpr int32_t user_map_group = 2;
constexpr int32_t user_map_kind = 13;
constexpr int32_t summary_list_group = 8;
constexpr int32_t summary_list_kind = 12;
constexpr int32_t schedule_group = 9;
constexpr int32_t schedule_kind = 14;
constexpr int32_t more_schedule_kind = 15;
// Characters between a schedule file's prefix and its own name.
constexpr size_t schedule_number_width = 6;

bool file_exists (const std::string &path)
{
  return path_is_file (path.c_str ());
}

const std::string &schedule_ending (bool more)
{
  return more ? ending_more_schedule : ending_schedule;
}
}

const char *user_map_label (int index)
{
  if (index < 0 || index >= int (std::size (user_map_labels)))
    return "";
  return user_map_labels[index];
}

user_map_entry_t user_map_list_t::fixed_user_include (int entry) const
{
  const bool known = entry >= 0 && entry < int (std::size (fixed_includes));
  // A negative entry, or one of 13 and above, falls back to unknown_include instead of reading
  // past the table.
  const fixed_include_t &include = known ? fixed_includes[entry] : unknown_include;
  user_map_entry_t result;
  if (include.ending)
    result.path = owner.files.user_base + *include.ending;
  result.group = include.group;
  result.kind = include.kind;
  return result;
}

void user_map_list_t::append (user_map_entry_t entry)
{
  // names is a set, so a path appended twice appears once there but twice in list.
  names.insert (entry.path);
  list.push_back (std::move (entry));
}

void user_map_list_t::append_fixed_if_exists (int entry)
{
  user_map_entry_t include = fixed_user_include (entry);
  if (file_exists (include.path))
    append (std::move (include));
}

void user_map_list_t::build_user_map_list (const std::string &source)
{
  // Both containers are emptied first, so a second build replaces the first one.
  list.clear ();
  names.clear ();
  // The list is shown in append order: runspec and entries 5 to 12 come before the user maps, and
  // entries 1, 3, 4 and 2 come after them.
  for (int entry : { 0, 5, 6, 7, 8, 9, 10, 11, 12 })
    append_fixed_if_exists (entry);
  for (size_t i = 0; i < owner.include_names.size (); i++)
    {
      const std::string &path = owner.include_names[i];
      if (path.empty () || !file_exists (path))
        continue;
      // An index past 8 gets an empty label, leaving just "User map: " to translate.
      const std::string label = std::string ("User map: ") + user_map_label (int (i));
      append ({ path, user_map_group, user_map_kind, translate_message (label.c_str ()) });
    }
  for (int entry : { 1, 3, 4, 2 })
    append_fixed_if_exists (entry);
  if (!source.empty ())
    append ({ sum_list_include_name (source), summary_list_group, summary_list_kind, {} });
  const std::string user_schedule = owner.files.user_base + ending_sch_inc;
  if (file_exists (user_schedule))
    append ({ user_schedule, schedule_group, schedule_kind, name_user_wells_events });
  // Plain schedule files are appended before the more-schedule files, each set in the name order
  // that schedule_files gives.
  for (bool more : { false, true })
    {
      std::vector<std::string> files;
      schedule_files (more, files);
      for (std::string &path : files)
        {
          std::string name = schedule_display_name (path, schedule_ending (more));
          append ({ std::move (path), schedule_group, more ? more_schedule_kind : schedule_kind,
                    std::move (name) });
        }
    }
}

std::string user_map_list_t::sum_list_include_name (const std::string &text) const
{
  return owner.files.user_base + "_sum_list_" + text + suffix_inc;
}

bool user_map_list_t::schedule_files (bool more, std::vector<std::string> &files,
                                    int *last_number) const
{
  const std::string prefix = owner.model_name + schedule_ending (more);
  std::vector<std::string> found;
  for (const std::string &name : list_folder_files (owner.files.user_folder, false))
    if (compare_no_case_n (name.c_str (), prefix.c_str (), prefix.size ()) == 0
        && name.size () >= prefix.size () && ends_with (name.c_str (), suffix_inc.c_str (), false))
      found.push_back (name);
  std::sort (found.begin (), found.end ());
  // Names sort as strings, so the last one carries the highest number only while the numbers share
  // one width, e.g. "000010" after "000009".
  if (last_number && !found.empty ())
    std::sscanf (found.back ().c_str () + prefix.size (), "%d", last_number);
  for (const std::string &name : found)
    files.push_back (owner.files.user_folder + name);
  return !found.empty ();
}

std::string user_map_list_t::schedule_display_name (const std::string &path,
                                                  const std::string &ending) const
{
  if (path == owner.files.user_base + ending_sch_inc)
    return name_user_wells_events;
  // Skips folder, model name, ending and the number, e.g. folder "/u/" (3), model "m" (1), a
  // 10-character ending and width 6 give start 20; a 29-character path with a 4-character suffix
  // gives end 25, so the name is characters 20 to 24.
  const size_t start = owner.files.user_folder.size () + owner.model_name.size ()
                       + ending.size () + schedule_number_width;
  // A path shorter than the suffix gives end 0, and any start at or past end yields an empty name.
  const size_t end = path.size () >= suffix_inc.size () ? path.size () - suffix_inc.size () : 0;
  return start < end ? path.substr (start, end - start) : std::string ();
}
