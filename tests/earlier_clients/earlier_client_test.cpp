// A client program as one built against an earlier release of the library
// and run after the library was updated in place: it is compiled against
// headers_of_a6ba1f4/, the public headers of commit a6ba1f4 that the entry
// points need, as they stood then (README.md), and linked to this build's
// shared library.
// Every call it makes must keep the signature and the behaviour it had
// then; a call whose return type changed under the same name reads its
// arguments shifted by the hidden return slot and crashes here.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "orvapi/Orvapi_entry_points.h"

namespace
{

const char password[] = "Sw0rdfish-9";

TEST (earlier_client, crypts_a_password_with_the_call_that_gives_no_error_record)
{
  Orvapi_string crypted ("an earlier text"), again;
  Orvapi::encrypt_password (Orvapi_string (password), crypted);
  Orvapi::encrypt_password (Orvapi_string (password), again);
  const std::string text = crypted.c_str ();
  EXPECT_GT (text.size (), std::strlen (password));
  EXPECT_EQ (text.find (password), std::string::npos);
  EXPECT_NE (text, "an earlier text");
  EXPECT_STRNE (text.c_str (), again.c_str ());
  EXPECT_EQ (text.size (), std::strlen (again.c_str ()));
  // Into the password's own string.
  Orvapi_string same (password);
  Orvapi::encrypt_password (same, same);
  EXPECT_EQ (std::strlen (same.c_str ()), text.size ());
  EXPECT_STREQ (Orvapi::Orvapi_version ().to_string ().c_str (), "0.9");
}

struct short_setting_case
{
  const char *variable;
  const char *value;
  const char *told;
};

// A cipher setting too short to use: the call cannot give its failure, so
// the caller's text is emptied (nothing a connect could take for a
// password) and one line on standard error says why, without the value.
TEST (earlier_client, a_cipher_setting_too_short_empties_the_crypted_text_and_says_why)
{
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  const short_setting_case cases[] = {
    {"ORVAPI_PASSWORD_CIPHER_KEY", "0123456789ab",
     "Orvapi::encrypt_password: Cannot crypt the password: ORVAPI_PASSWORD_CIPHER_KEY is set to fewer than "
     "the 16 bytes"},
    {"ORVAPI_PASSWORD_CIPHER_REGISTER", "Secr3",
     "Orvapi::encrypt_password: Cannot crypt the password: ORVAPI_PASSWORD_CIPHER_REGISTER is set to fewer "
     "than the 8 bytes"},
  };
  for (const short_setting_case &c : cases)
    {
      SCOPED_TRACE (c.variable);
      EXPECT_EXIT (
        {
          setenv (c.variable, c.value, 1);
          Orvapi_string crypted ("an earlier text");
          Orvapi::encrypt_password (Orvapi_string (password), crypted);
          std::exit (*crypted.c_str () == '\0' ? 0 : 1);
        },
        ::testing::ExitedWithCode (0),
        ::testing::AllOf (::testing::HasSubstr (c.told), ::testing::HasSubstr ("the crypted text is left empty"),
                          ::testing::Not (::testing::HasSubstr (c.value))));
    }
}

}
