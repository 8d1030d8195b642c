/*
 * Checks parse_version_text on tags of the form v<major>.<minor>, with up to two more numbers, an
 * optional m, an optional -<count>-g<hash> and an optional -develop. It then checks the list of
 * known versions, the API version text and the build info record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/build_info.h"
#include "foundation/version_text.h"
#include "foundation/vocabulary/api_version_text.h"

namespace
{

struct parse_case
{
  const char *text;
  int major, minor, third, fourth;
  bool m_suffix;
  int commit_count;
  const char *hash;
  bool develop;
};

// A rejected text gives -1 in every number, an empty hash and both flags false; this builds that
// row so the table shows only the input.
constexpr parse_case rejected (const char *text)
{
  return {text, -1, -1, -1, -1, false, -1, "", false};
}

// Numbers past the fourth are ignored and trailing text such as rc is dropped. The hash after g
// needs at least seven lower-case hexadecimal digits, and a major too large for an int is refused.
// An accepted text with no count gets 0, and that is how the later tests tell acceptance from
// rejection.
const parse_case parse_cases[] = {
  {"v4.2.2", 4, 2, 2, -1, false, 0, "", false},
  {"v4.2.5m", 4, 2, 5, -1, true, 0, "", false},
  {"v1.2.3.4", 1, 2, 3, 4, false, 0, "", false},
  {"v1.2.3.4.5", 1, 2, 3, 4, false, 0, "", false},
  {"v7.1rc", 7, 1, -1, -1, false, 0, "", false},
  {"v20.3-550-g37f1cb5dc11", 20, 3, -1, -1, false, 550, "37f1cb5dc11", false},
  {"v17.1-424-g4554b15", 17, 1, -1, -1, false, 424, "4554b15", false},
  {"v22.1m-976-gab72bbd0dcd-develop", 22, 1, -1, -1, true, 976, "ab72bbd0dcd", true},
  {"v22.1-develop", 22, 1, -1, -1, false, 0, "", true},
  rejected ("v17.1-424-g4554b1"),      // hash piece of seven characters
  rejected ("v17.1-424-g4554B15"),     // upper-case hexadecimal letter
  rejected ("v17.1-424-h4554b15"),     // hash piece without "g"
  rejected ("v17.1-many-g4554b15"),    // commit count not a number
  rejected ("v22.1-976"),              // two pieces, the second not "develop"
  rejected ("v22.1-976-gab72bbd0-x"),  // four pieces, the last not "develop"
  rejected ("v1.2-3-gabcdef01-develop-x"),
  rejected ("4.2.2"),
  rejected ("v.4.2"),
  rejected ("vx"),
  rejected ("v4"),
  rejected ("v"),
  rejected (""),
  rejected ("-v1.2"),
  rejected ("v99999999999.1"),
};

}

TEST (parse_version_text, pieces_and_rejections)
{
  for (const parse_case &c : parse_cases)
    {
      SCOPED_TRACE (c.text);
      parsed_version v = parse_version_text (c.text);
      EXPECT_EQ (v.major, c.major);
      EXPECT_EQ (v.minor, c.minor);
      EXPECT_EQ (v.third, c.third);
      EXPECT_EQ (v.fourth, c.fourth);
      EXPECT_EQ (v.m_suffix, c.m_suffix);
      EXPECT_EQ (v.commit_count, c.commit_count);
      EXPECT_EQ (v.commit_hash, c.hash);
      EXPECT_EQ (v.develop, c.develop);
    }
}

TEST (version_text, known_versions_are_all_accepted)
{
  int with_hash = 0, with_m = 0;
  // A commit_count of -1 marks a rejection, so every known version must parse; the totals 8 and 6
  // pin the contents of the list.
  for (const parsed_version &v : known_versions ())
    {
      EXPECT_NE (v.commit_count, -1);
      with_hash += v.commit_hash.empty () ? 0 : 1;
      with_m += v.m_suffix ? 1 : 0;
    }
  EXPECT_EQ (with_hash, 8);
  EXPECT_EQ (with_m, 6);
}

TEST (version_text, api_version_text)
{
  EXPECT_EQ (version_to_text (Orvapi_version_t (0, 6)), "0.6");
  // Negative parts are printed as they are, so 12 and -1 give "12.-1".
  EXPECT_EQ (version_to_text (Orvapi_version_t (12, -1)), "12.-1");
}

TEST (build_info, texts_have_their_forms)
{
  const build_info &info = get_build_info ();
  EXPECT_EQ (&info, &get_build_info ());
  // date must be 11 characters and time 8, and year must equal the date text from its eighth
  // character on.
  EXPECT_EQ (std::strlen (info.date), 11u);
  EXPECT_EQ (std::strlen (info.time), 8u);
  EXPECT_STREQ (info.year, info.date + 7);
  EXPECT_EQ (std::strlen (info.revision_date), 11u);
  EXPECT_EQ (std::strlen (info.revision_time), 8u);
  EXPECT_EQ (info.report_call_stack, 0);
  // Both version texts are equal here, and get_build_version returns the long one only when it is
  // passed true.
  EXPECT_STREQ (info.long_version, info.short_version);
  EXPECT_EQ (get_build_version (false), info.short_version);
  EXPECT_EQ (get_build_version (true), info.long_version);
  // The configured version text must be one the library itself can read.
  EXPECT_NE (parse_version_text (info.short_version).commit_count, -1) << info.short_version;
}
