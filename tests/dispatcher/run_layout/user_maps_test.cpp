/*
 * Checks the user include list that a run record keeps in user_maps. It covers the labels of the
 * nine user map kinds, the fixed include for each entry number, the list built from files found in
 * a user folder, and schedule file lookup. Each filesystem test writes its files into a
 * temp_folder. It then points the record at that folder, either through setup_input_output_files
 * with a mapping or by setting the record's fields. The results are read back from user_maps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dispatcher/run_layout/input_output_setup.h"

#include "support/temp_folder.h"

namespace
{
// One expected list entry: the file name inside the user folder, its group, its kind and its
// display name.
struct expected_entry
{
  std::string file;
  int group;
  int kind;
  std::string name;
};
}

TEST (user_maps, labels_by_index)
{
  // Labels exist for indexes 0 to 8; 9 and -1 give the empty string.
  EXPECT_STREQ (user_map_label (0), "Permeability along X");
  EXPECT_STREQ (user_map_label (5), "Trans. Mult. along Z");
  EXPECT_STREQ (user_map_label (8), "Trans. Mult. along Z-");
  EXPECT_STREQ (user_map_label (9), "");
  EXPECT_STREQ (user_map_label (-1), "");
}

TEST (user_maps, fixed_includes_by_entry)
{
  simulator_run_options record (0);
  record.files.user_base = "U/case";
  // Each path is user_base plus an ending set by the entry. Entries 13 and -1 give an empty path
  // with group 10 and kind 17, and every include comes back enabled.
  const std::tuple<int, std::string, int, int> cases[] = {
    { 0, "U/case_runspec.inc", 1, 0 },   { 2, "U/case_hm_edit_endscale.inc", 4, 2 },
    { 6, "U/case_hm_mult_porv_by_regs.inc", 3, 6 }, { 11, "U/case_equil.inc", 7, 11 },
    { 12, "U/case.sum", 8, 12 },         { 13, "", 10, 17 },
    { -1, "", 10, 17 },
  };
  for (const auto &[entry, path, group, kind] : cases)
    {
      const user_map_entry_t include = record.user_maps.fixed_user_include (entry);
      EXPECT_EQ (include.path, path) << entry;
      EXPECT_EQ (include.group, group) << entry;
      EXPECT_EQ (include.kind, kind) << entry;
      EXPECT_EQ (include.enabled, 1);
    }
}

TEST (user_maps, existing_user_files_are_listed_in_interface_order)
{
  temp_folder folder;
  std::filesystem::create_directory (folder / "U");
  // Names mix cases (SCHEDULE, .INC). The list includes case_schedule_000003.txt and
  // other_schedule_000001_D.inc, which do not appear in the expected entries.
  for (const char *name :
       { "case_hm_edit_endscale.inc", "case_hm_mult_by_regs.inc", "case_pvt.inc",
         "case_runspec.inc", "case_.inc", "case_MULTZGRID.inc", "case_sch.inc",
         "case_schedule_000002_B.inc", "case_SCHEDULE_000001_A.INC",
         "case_more_schedule_000001_C.inc", "case_schedule_000003.txt",
         "other_schedule_000001_D.inc" })
    folder.write (std::string ("U/") + name, "");

  run_dir_mapping_t mapping;
  mapping.user_files_root = folder / "U";
  // Naming wells as the user map source adds case_sum_list_wells.inc to the entries even though no
  // such file is written.
  mapping.user_map_source = "wells";
  input_output_setup_options_t options;
  options.build_user_maps = true;
  simulator_run_options record (2);
  // With build_user_maps set, setup builds the list from the U folder; no reporter is passed.
  ASSERT_EQ (setup_input_output_files (record, nullptr, folder / "case.data", mapping, options),
             0);

  const std::string user = folder / "U/";
  // Order follows the interface, not the file names. case_.inc stands for three permeability maps,
  // and the schedules come after case_sch.inc, sorted by their number. The "more" schedule gets
  // kind 15.
  const expected_entry expected[] = {
    { "case_runspec.inc", 1, 0, "" },
    { "case_pvt.inc", 4, 9, "" },
    { "case_.inc", 2, 13, "User map: Permeability along X" },
    { "case_.inc", 2, 13, "User map: Permeability along Y" },
    { "case_.inc", 2, 13, "User map: Permeability along Z" },
    { "case_MULTZGRID.inc", 2, 13, "User map: Trans. Mult. along Z" },
    { "case_hm_mult_by_regs.inc", 2, 1, "" },
    { "case_hm_edit_endscale.inc", 4, 2, "" },
    { "case_sum_list_wells.inc", 8, 12, "" },
    { "case_sch.inc", 9, 14, "User wells events" },
    { "case_SCHEDULE_000001_A.INC", 9, 14, "_A" },
    { "case_schedule_000002_B.inc", 9, 14, "_B" },
    { "case_more_schedule_000001_C.inc", 9, 15, "_C" },
  };
  const std::vector<user_map_entry_t> &entries = record.user_maps.entries ();
  ASSERT_EQ (entries.size (), std::size (expected));
  for (size_t i = 0; i < entries.size (); i++)
    {
      SCOPED_TRACE (expected[i].file);
      EXPECT_EQ (entries[i].path, user + expected[i].file);
      EXPECT_EQ (entries[i].group, expected[i].group);
      EXPECT_EQ (entries[i].kind, expected[i].kind);
      EXPECT_EQ (entries[i].name, expected[i].name);
    }
  // names_in_use holds two fewer items than the list, because the three case_.inc entries share
  // one path.
  EXPECT_EQ (record.user_maps.names_in_use ().size (), entries.size () - 2);
  EXPECT_TRUE (record.user_maps.names_in_use ().count (user + "case_sum_list_wells.inc"));

  // Building again starts from an empty list.
  record.user_maps.build_user_map_list ("");
  // Rebuilding with an empty source replaces the earlier list rather than appending, and drops
  // only the wells summary entry, leaving twelve.
  EXPECT_EQ (record.user_maps.entries ().size (), std::size (expected) - 1);
}

TEST (user_maps, schedule_files_give_the_number_of_the_last)
{
  temp_folder folder;
  std::filesystem::create_directory (folder / "U");
  // The schedule numbers 7 and 12 are not zero-padded.
  folder.write ("U/case_schedule_7_x.inc", "");
  folder.write ("U/case_schedule_12_y.inc", "");
  simulator_run_options record (0);
  record.model_name = "case";
  record.files.user_folder = folder / "U/";

  std::vector<std::string> files;
  int last = -1;
  // 12 comes before 7 in the result, and last gets 7, the number of the final file in that order.
  ASSERT_TRUE (record.user_maps.schedule_files (false, files, &last));
  EXPECT_EQ (files, (std::vector<std::string>{ folder / "U/case_schedule_12_y.inc",
                                               folder / "U/case_schedule_7_x.inc" }));
  EXPECT_EQ (last, 7);

  files.clear ();
  last = -1;
  // With true, nothing is found here: the call returns false and leaves both the list and last
  // untouched.
  EXPECT_FALSE (record.user_maps.schedule_files (true, files, &last));
  EXPECT_TRUE (files.empty ());
  EXPECT_EQ (last, -1);
}
