/*
 * Exercises the owned C string helpers and the error and string value types that hold such
 * strings. It covers duplication and replacement through a slot pointer, and an error's
 * description falling back to the catalogue message when it has no text of its own. It also checks
 * that copies and assignments are deep and survive self-assignment, and that the exported string
 * types never hand out a null pointer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Orvapi.h"
#include "api/client/exported_string.h"
#include "foundation/error_record.h"
#include "foundation/orvn_string.h"
#include "foundation/owned_c_string.h"

TEST (owned_c_string, duplicate_and_replace)
{
  // Duplicating null gives null, not an empty string.
  EXPECT_EQ (duplicate_c_string (nullptr), nullptr);
  char *slot = duplicate_c_string ("abc");
  ASSERT_STREQ (slot, "abc");
  EXPECT_EQ (replace_c_string (&slot, "de"), 0);
  EXPECT_STREQ (slot, "de");
  // replace_c_string returns 0 on success, and replacing with null leaves the slot null.
  EXPECT_EQ (replace_c_string (&slot, nullptr), 0);
  EXPECT_EQ (slot, nullptr);
}

TEST (Orvapi_error_t, description_falls_back_to_catalogue)
{
  EXPECT_STREQ (Orvapi_error_t (5).description (), "Connection lost");
  EXPECT_STREQ (Orvapi_error_t (5, nullptr).description (), "Connection lost");
  // Only a missing text falls back to the catalogue: an empty text is returned as it is, so "" and
  // nullptr behave differently.
  EXPECT_STREQ (Orvapi_error_t (5, "peer gone").description (), "peer gone");
  EXPECT_STREQ (Orvapi_error_t (5, "").description (), "");
}

TEST (Orvapi_error_t, ok_depends_on_code_only)
{
  // ok() looks at the code alone, so a code-0 error that carries text is still a success and still
  // reports that text.
  Orvapi_error_t with_text (0, "note");
  EXPECT_EQ (with_text.ok (), 1);
  EXPECT_STREQ (with_text.description (), "note");
  EXPECT_EQ (Orvapi_error_t (3).ok (), 0);
  EXPECT_EQ (Orvapi_error_t (3).id (), 3);
}

TEST (Orvapi_error_t, copies_are_deep_and_self_assignment_is_safe)
{
  Orvapi_error_t a (7, "text");
  Orvapi_error_t b (a);
  // Different pointers for equal texts show that the copy owns its own buffer.
  EXPECT_NE (a.description (), b.description ());
  EXPECT_STREQ (b.description (), "text");

  Orvapi_error_t none (4);
  b = none;
  EXPECT_EQ (b.id (), 4);
  // Assigning an error without text drops b's "text", so the description falls back to the
  // catalogue message for code 4.
  EXPECT_STREQ (b.description (), "Message is corrupted");

  Orvapi_error_t &alias = a;
  a = alias;
  EXPECT_EQ (a.id (), 7);
  EXPECT_STREQ (a.description (), "text");
}

TEST (rmt_error_t, empty_std_string_gives_empty_own_text)
{
  rmt_error_t e = make_error_with_text (5, std::string ());
  ASSERT_NE (e.text, nullptr);
  EXPECT_STREQ (e.description (), "");

  // The std::string holds five bytes, but the stored text is a C string and ends at the embedded
  // NUL, leaving "ab".
  rmt_error_t cut (5, std::string ("ab\0cd", 5));
  EXPECT_STREQ (cut.text, "ab");
}

TEST (rmt_error_t, copy_and_assignment_keep_missing_text_missing)
{
  rmt_error_t none (6);
  rmt_error_t copy (none);
  EXPECT_EQ (copy.text, nullptr);
  rmt_error_t other (1, "x");
  other = none;
  EXPECT_EQ (other.code, 6);
  EXPECT_EQ (other.text, nullptr);

  rmt_error_t self (2, "keep");
  rmt_error_t &alias = self;
  self = alias;
  EXPECT_STREQ (self.text, "keep");
}

TEST (orvn_error_t, success_and_failure)
{
  // A default orvn_error_t is a success with an empty message; building one from a moved string
  // marks a failure and takes the string, leaving the caller's variable empty.
  orvn_error_t ok;
  EXPECT_EQ (ok.success, 1);
  EXPECT_EQ (ok.flag2, 0);
  EXPECT_TRUE (ok.message.empty ());

  std::string message = "disk full";
  orvn_error_t failed (std::move (message));
  EXPECT_EQ (failed.success, 0);
  EXPECT_EQ (failed.flag2, 0);
  EXPECT_EQ (failed.message, "disk full");
  EXPECT_TRUE (message.empty ());
}

TEST (Orvapi_string, never_holds_null)
{
  Orvapi_string from_null (nullptr);
  ASSERT_NE (from_null.c_str (), nullptr);
  EXPECT_STREQ (from_null.c_str (), "");
  Orvapi_string copy (from_null);
  EXPECT_STREQ (copy.c_str (), "");

  // Array new default-constructs each element, and those must also point at an empty string rather
  // than null.
  Orvapi_string *array = new Orvapi_string[3];
  for (int i = 0; i < 3; i++)
    EXPECT_STREQ (array[i].c_str (), "");
  delete[] array;
}

TEST (Orvapi_string, assignment_copies_and_self_assignment_keeps_text)
{
  Orvapi_string a ("alpha");
  Orvapi_string b;
  b = a;
  EXPECT_STREQ (b.c_str (), "alpha");
  EXPECT_NE (a.c_str (), b.c_str ());
  Orvapi_string &alias = a;
  a = alias;
  EXPECT_STREQ (a.c_str (), "alpha");

  orvn_string s ("beta");
  orvn_string &s_alias = s;
  s = s_alias;
  EXPECT_STREQ (s.c_str (), "beta");
  b = make_api_string (s);
  EXPECT_STREQ (b.c_str (), "beta");
  EXPECT_STREQ (orvn_string (nullptr).c_str (), "");
}
