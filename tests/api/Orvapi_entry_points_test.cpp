/*
 * Covers the free entry points and the error type: the reported version, repeated init, free
 * functions given null, password encryption, and how an error's description is chosen.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Orvapi.h"

TEST (Orvapi, the_api_version_is_0_9)
{
  Orvapi_version_t version = Orvapi::Orvapi_version ();
  EXPECT_EQ (version.major_version (), 0);
  EXPECT_EQ (version.minor_version (), 9);
  EXPECT_STREQ (version.to_string ().c_str (), "0.9");
}

TEST (Orvapi, init_may_be_called_again)
{
  // A second init must neither fail nor crash.
  Orvapi::init ();
  Orvapi::init ();
}

TEST (Orvapi, the_free_functions_accept_null)
{
  Orvapi::orvn_free_job (nullptr);
  Orvapi::orvn_free_document (nullptr);
  Orvapi::orvn_free_manager (nullptr);
}

TEST (Orvapi, a_crypted_password_hides_the_password_and_differs_each_time)
{
  const char *password = "Sw0rdfish-9";
  Orvapi_string first, second;
  EXPECT_TRUE (Orvapi::encrypt_password_checked (Orvapi_string (password), first).ok ());
  EXPECT_TRUE (Orvapi::encrypt_password_checked (Orvapi_string (password), second).ok ());
  // The crypted text is longer than the password, doesn't contain it, and differs between two
  // encryptions of the same password.
  EXPECT_GT (std::strlen (first.c_str ()), std::strlen (password));
  EXPECT_EQ (std::string (first.c_str ()).find (password), std::string::npos);
  EXPECT_STRNE (first.c_str (), second.c_str ());

  // Into the password's own string, and over an earlier crypted text.
  Orvapi_string same (password);
  // The same string is used as input and output, and the result matches the length of an earlier
  // encryption of that password.
  EXPECT_TRUE (Orvapi::encrypt_password_checked (same, same).ok ());
  EXPECT_EQ (std::string (same.c_str ()).find (password), std::string::npos);
  EXPECT_EQ (std::strlen (same.c_str ()), std::strlen (first.c_str ()));
  // Encrypting an empty password succeeds, and its result overwrites first.
  EXPECT_TRUE (Orvapi::encrypt_password_checked (Orvapi_string (""), first).ok ());
  EXPECT_STRNE (first.c_str (), second.c_str ());
}

TEST (Orvapi_error_t, description_is_the_own_text_else_the_catalogue_text)
{
  // A bare id takes its catalogue text, an id given its own text keeps that text, and an id the
  // catalogue lacks gives "Unknown error".
  EXPECT_STREQ (Orvapi_error_t (83).description (), "Dispatcher is down");
  EXPECT_STREQ (Orvapi_error_t (83, "own text").description (), "own text");
  EXPECT_STREQ (Orvapi_error_t (100000).description (), "Unknown error");
  // The error of every exchange before Orvapi::init names the call.
  EXPECT_NE (std::string (Orvapi_error_t (61).description ()).find ("::init"), std::string::npos);
}
