// The environment settings that the library reads once per process, each
// value tried in a child process of its own (a death test) through the call
// a client program makes: what a value that is set and cannot be used
// gives, and what is said about it.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Orvapi.h"
#include "support/client_test_guards.h"
#include "support/temp_folder.h"

namespace
{

using client_test::manager_holder;

struct cipher_case
{
  const char *variable;
  // Null: unset.
  const char *value;
  int code;
  // What the text holds besides the variable's name; null for success.
  const char *told;
};

// Too short: 12 characters for the key's 16, 5 for the register's 8.
const cipher_case cipher_cases[] = {
  {"ORVAPI_PASSWORD_CIPHER_KEY", nullptr, 0, nullptr},
  {"ORVAPI_PASSWORD_CIPHER_KEY", "", 0, nullptr},
  {"ORVAPI_PASSWORD_CIPHER_KEY", "0123456789ab", 118, "fewer than the 16 bytes the password cipher's key needs"},
  {"ORVAPI_PASSWORD_CIPHER_KEY", "0123456789abcdef", 0, nullptr},
  {"ORVAPI_PASSWORD_CIPHER_REGISTER", "Secr3", 118,
   "fewer than the 8 bytes the password cipher's register needs"},
  {"ORVAPI_PASSWORD_CIPHER_REGISTER", "Secr3t!!", 0, nullptr},
};

// 0 when Orvapi::encrypt_password_checked gives what the case says, without
// the value in its text and, on failure, without touching the caller's text.
int crypt_as_the_case_says (const cipher_case &c)
{
  Orvapi_string crypted ("left alone");
  const Orvapi_error_t result = Orvapi::encrypt_password_checked (Orvapi_string ("p4ssword"), crypted);
  const std::string text = result.description ();
  std::fprintf (stderr, "%d \"%s\", crypted \"%s\"\n", result.id (), text.c_str (), crypted.c_str ());
  if (result.id () != c.code)
    return 1;
  if (!c.told)
    return std::string (crypted.c_str ()) != "left alone" ? 0 : 2;
  const bool names = text.find (c.variable) != std::string::npos && text.find (c.told) != std::string::npos;
  const bool shows_value = c.value && *c.value && text.find (c.value) != std::string::npos;
  return names && !shows_value && std::string (crypted.c_str ()) == "left alone" ? 0 : 3;
}

struct timeout_case
{
  const char *variable;
  const char *value;
  // The dispatcher log's warning; null for none.
  const char *warning;
};

const timeout_case timeout_cases[] = {
  {"ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS", "", nullptr},
  {"ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS", "2500", nullptr},
  {"ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS", "2s",
   "ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS='2s' is not a whole number from 1000 to 86400000; 10000 is "
   "used instead"},
  {"ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS", "0",
   "ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS='0' is outside 1000 to 86400000; 10000 is used instead"},
  // Below a second the client's own connect could lose the race with the
  // dispatcher's time-out on a busy machine.
  {"ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS", "1",
   "ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS='1' is outside 1000 to 86400000; 10000 is used instead"},
  {"ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS", "999",
   "ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS='999' is outside 1000 to 86400000; 10000 is used instead"},
  {"ORVAPI_UNREGISTERED_CONNECTION_TIMEOUT_MS", "1000", nullptr},
  {"ORVAPI_STALLED_READER_TIMEOUT_MS", "abc",
   "ORVAPI_STALLED_READER_TIMEOUT_MS='abc' is not a whole number from 1 to 86400000; 30000 is used "
   "instead"},
  {"ORVAPI_STALLED_READER_TIMEOUT_MS", "-1",
   "ORVAPI_STALLED_READER_TIMEOUT_MS='-1' is outside 1 to 86400000; 30000 is used instead"},
  {"ORVAPI_STALLED_READER_TIMEOUT_MS", "99999999999",
   "ORVAPI_STALLED_READER_TIMEOUT_MS='99999999999' is outside 1 to 86400000; 30000 is used instead"},
};

std::string file_text (const std::string &path)
{
  std::ifstream file (path);
  return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char> ());
}

// 0 when a client's own dispatcher (on a local socket) logs what the case
// says about its variable.
int log_as_the_case_says (const timeout_case &c)
{
  temp_folder logs;
  const std::string log = logs / "d.log";
  {
    Orvapi::init ();
    manager_holder manager;
    if (!manager->create_local_dispatcher__force_ports ("/bin/true", log.c_str (), 0).ok ())
      return 1;
  }
  const std::string text = file_text (log);
  std::fprintf (stderr, "the log:\n%s\n", text.c_str ());
  if (!c.warning)
    return text.find (c.variable) == std::string::npos ? 0 : 2;
  return text.find (c.warning) != std::string::npos ? 0 : 3;
}

} // namespace

TEST (settings, a_cipher_text_set_too_short_fails_the_crypt_and_is_never_replaced_by_the_built_in_one)
{
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  for (const cipher_case &c : cipher_cases)
    {
      SCOPED_TRACE (std::string (c.variable) + "=" + (c.value ? c.value : "(unset)"));
      EXPECT_EXIT (
        {
          if (c.value)
            setenv (c.variable, c.value, 1);
          else
            unsetenv (c.variable);
          std::exit (crypt_as_the_case_says (c));
        },
        ::testing::ExitedWithCode (0), "");
    }
}

TEST (settings, a_dispatcher_time_out_that_is_not_taken_is_named_in_the_dispatcher_log)
{
  GTEST_FLAG_SET (death_test_style, "threadsafe");
  for (const timeout_case &c : timeout_cases)
    {
      SCOPED_TRACE (std::string (c.variable) + "=" + c.value);
      EXPECT_EXIT (
        {
          setenv (c.variable, c.value, 1);
          std::exit (log_as_the_case_says (c));
        },
        ::testing::ExitedWithCode (0), "");
    }
}
