#include "orvapi/Orvapi_entry_points.h"

#include <cstring>
#include <string>

#include "api/client/init_api_library.h"
#include "foundation/crypted_password.h"
#include "foundation/secret_text.h"
#include "foundation/standard_error_reporter.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/connection/protocol_versions.h"

void Orvapi::init ()
{
  init_api_library ();
}

Orvapi_error_t Orvapi::encrypt_password_checked (const Orvapi_string &password, Orvapi_string &crypted)
{
  secret_text_t plain (password.c_str ());
  secret_text_t text;
  orvn_error_t status = encrypt_password_worker (plain.text (), text.text ());
  if (!status.ok ())
    return Orvapi_error_t (RMT_ERROR_CUSTOM, status.message.c_str ());
  // Both the caller's old text (freed by the assignment) and the copy the
  // assignment is made from are wiped: a crypted text is as good as its
  // password.
  Orvapi_string made (text.text ().c_str ());
  explicit_bzero (crypted.c_str (), std::strlen (crypted.c_str ()));
  crypted = made;
  explicit_bzero (made.c_str (), text.text ().size ());
  return Orvapi_error_t ();
}

void Orvapi::encrypt_password (const Orvapi_string &password, Orvapi_string &crypted)
{
  const Orvapi_error_t result = encrypt_password_checked (password, crypted);
  if (result.ok ())
    return;
  // No error record to give: nothing usable is left behind, and the
  // reason goes where the program's user looks.
  explicit_bzero (crypted.c_str (), std::strlen (crypted.c_str ()));
  crypted = Orvapi_string ();
  report_error (&global_standard_error_reporter (),
                "Orvapi::encrypt_password: %s; the crypted text is left empty\n", result.description ());
}

Orvapi_version_t Orvapi::Orvapi_version ()
{
  return rmt_api_version ();
}
