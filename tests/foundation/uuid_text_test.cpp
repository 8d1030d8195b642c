/*
 * Generates 100 UUID texts and checks four things: each has the 36-character 8-4-4-4-12 layout
 * with dashes at 8, 13, 18 and 23, every other position is a digit or an upper-case A to F, all
 * 100 are distinct, and the character at position 14 is not fixed.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "foundation/uuid_text.h"

TEST (make_uuid_text, layout_and_uniqueness)
{
  std::set<std::string> seen;
  bool lower_nibble_varies = false;
  std::string first;
  for (int i = 0; i < 100; ++i)
    {
      std::string uuid = make_uuid_text ();
      ASSERT_EQ (uuid.size (), 36u);
      for (size_t p = 0; p < uuid.size (); ++p)
        {
          if (p == 8 || p == 13 || p == 18 || p == 23)
            ASSERT_EQ (uuid[p], '-') << uuid;
          else
            ASSERT_TRUE (std::isxdigit (static_cast<unsigned char> (uuid[p]))
                         && !std::islower (static_cast<unsigned char> (uuid[p])))
              << uuid;
        }
      // Each later UUID is compared only with the first, and one difference at position 14 is
      // enough.
      if (first.empty ())
        first = uuid;
      else if (uuid[14] != first[14])
        lower_nibble_varies = true;
      seen.insert (uuid);
    }
  EXPECT_EQ (seen.size (), 100u);
  // No version digit is forced into place 14.
  EXPECT_TRUE (lower_nibble_varies);
}
