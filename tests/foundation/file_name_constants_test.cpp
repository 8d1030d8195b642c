/*
 * Checks the file-name constants and the summary mnemonic lists. all_constants builds, on first
 * use, a table that pairs each constant listed by ORVN_ALL_FILE_NAME_CONSTANTS with the literal
 * text the macro gives for it, and the first test walks that table. The other tests pin sizes, the
 * joined endings, the wide long-path prefixes, and each mnemonic list's length, ends, uniqueness
 * and leading kind letter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_name_constants.h"
#include "foundation/summary_mnemonics.h"

namespace
{

// One table row, holding the address of the live constant and the text the list macro pairs with
// it, so the test compares against the object the program uses.
struct listed_constant
{
  const std::string *value;
  const char *text;
};

const std::vector<listed_constant> &all_constants ()
{
// The macro turns each listed entry into a brace initializer {&identifier, text}, giving one
// vector element per constant; it is undefined right after so the name does not leak.
#define ORVN_LIST_CONSTANT(identifier, text) {&identifier, text},
  // Static, so the vector is built on the first call and the same object is returned to every
  // later caller.
  static const std::vector<listed_constant> list {
    ORVN_ALL_FILE_NAME_CONSTANTS (ORVN_LIST_CONSTANT)};
#undef ORVN_LIST_CONSTANT
  return list;
}

}

TEST (file_name_constants, each_holds_its_whole_text_and_no_text_repeats)
{
  std::set<std::string> texts;
  for (const listed_constant &c : all_constants ())
    {
      EXPECT_EQ (*c.value, std::string (c.text));
      EXPECT_EQ (c.value->size (), std::strlen (c.text));
      // set::insert reports false in .second when the text is already present, so a repeated text
      // fails here and is printed.
      EXPECT_TRUE (texts.insert (*c.value).second) << "repeated: " << *c.value;
    }
  EXPECT_EQ (suffix_S.size (), 2u);
  EXPECT_EQ (suffix_X.size (), 2u);
  EXPECT_EQ (suffix_projects_folder.back (), '/');
  // The two differ only in case, so this holds only while comparison stays case-sensitive.
  EXPECT_NE (suffix_INIT, suffix_init);
}

TEST (file_name_constants, joined_constants_hold_both_parts)
{
  EXPECT_EQ (ending_add_ts_maps_limits, "_add_ts_maps_limits");
  // 19 is 1 + 3 + 1 + 2 + 1 + 4 + 1 + 6, the lengths of the underscores and words in
  // "_add_ts_maps_limits"; 22 below counts "outsol" as 6 in place of "add".
  EXPECT_EQ (ending_add_ts_maps_limits.size (), 19u);
  EXPECT_EQ (ending_outsol_ts_maps_limits, "_outsol_ts_maps_limits");
  EXPECT_EQ (ending_outsol_ts_maps_limits.size (), 22u);
}

TEST (file_name_constants, long_path_prefixes_are_wide_and_exact)
{
  // The expected prefixes are built character by character as wide strings, so no escape in a
  // literal can hide a wrong backslash count.
  const std::pair<const std::wstring *, std::wstring> prefixes[] = {
    {&long_path_prefix, {L'\\', L'\\', L'?', L'\\'}},
    {&long_path_unc_prefix, {L'\\', L'\\', L'?', L'\\', L'U', L'N', L'C', L'\\'}},
    {&unc_path_prefix, {L'\\', L'\\'}},
  };
  for (const auto &[constant, expected] : prefixes)
    EXPECT_EQ (*constant, expected);
  EXPECT_EQ (whitespace_characters.size (), 6u);
}

TEST (summary_mnemonics, lists_keep_their_order_and_sizes)
{
  EXPECT_EQ (block_summary_mnemonics.size (), 9u);
  EXPECT_EQ (completion_summary_mnemonics.size (), 5u);
  EXPECT_EQ (field_injection_summary_mnemonics,
             std::vector<std::string> {"FCMIP"});
  EXPECT_EQ (group_summary_mnemonics.size (), 31u);
  EXPECT_EQ (field_summary_mnemonics.size (), 27u);
  EXPECT_EQ (well_summary_mnemonics.size (), 27u);
  EXPECT_EQ (well_summary_mnemonics.front (), "WCOMIR");
  EXPECT_EQ (group_summary_mnemonics.back (), "GWMIT");
  // Each list holds only its own kind's mnemonics, none twice.
  const std::pair<const std::vector<std::string> *, char> lists[] = {
    {&block_summary_mnemonics, 'B'}, {&completion_summary_mnemonics, 'C'},
    {&group_summary_mnemonics, 'G'}, {&field_summary_mnemonics, 'F'},
    {&well_summary_mnemonics, 'W'}};
  // For each list, the set drops repeats, so equal sizes mean no repeats, and every mnemonic must
  // begin with its kind's letter.
  for (const auto &[list, kind] : lists)
    {
      std::set<std::string> unique (list->begin (), list->end ());
      EXPECT_EQ (unique.size (), list->size ()) << kind;
      for (const std::string &mnemonic : *list)
        EXPECT_EQ (mnemonic[0], kind) << mnemonic;
    }
}
