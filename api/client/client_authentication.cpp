/*
 * Builds the authentication event a client sends to a dispatcher, and reads the environment switch
 * that forbids clear-text passwords. The dispatcher's API version chooses: from 0.6 on, the stored
 * crypted text is sent unchanged. Below 0.6, the crypted text is decrypted into a clear-password
 * event only when that version came from the legacy handshake and no refusal is set. Password
 * copies pass through secret_text_t and assign_secret.
 */
#include "api/client/client_authentication.h"

#include <stdlib.h>

#include "events/dispatcher_job_events.h"
#include "foundation/crypted_password.h"
#include "foundation/environment_setting.h"
#include "foundation/message_catalogue.h"
#include "foundation/secret_text.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/transport/rmt_manager_config.h"

namespace
{

// The first API version whose dispatchers take the crypted text.
const Orvapi_version_t crypted_password_api_version (0, 6);

// A status message as an error text: without its closing line break.
std::string one_line (std::string text)
{
  // Strips every trailing line break, so "bad key\n\n" becomes "bad key"; other whitespace is
  // kept.
  while (!text.empty () && text.back () == '\n')
    text.pop_back ();
  return text;
}

rmt_event_p crypted_password_event (const rmt_manager_config_t &config)
{
  auto event = std::make_unique<rmt_event_authenticate_by_crypted_password> ();
  event->user_name = config.user_name;
  assign_secret (event->crypted_password, config.crypted_password);
  return event;
}

rmt_error_t clear_password_event (const rmt_manager_config_t &config, rmt_event_p &event)
{
  secret_text_t password;
  orvn_error_t status;
  decrypt_password (status, config.crypted_password, password.text ());
  if (!status.ok ())
    return make_error_with_text (RMT_ERROR_FAILED_TO_DECRYPT_PASSWORD, one_line (status.message));
  auto authenticate = std::make_unique<rmt_event_authenticate> ();
  authenticate->user_name = config.user_name;
  assign_secret (authenticate->password, password.text ());
  event = std::move (authenticate);
  return rmt_error_t ();
}

rmt_error_t refused (const std::string &reason)
{
  return make_error_with_text (RMT_ERROR_AUTHENTICATION_FAILED, reason);
}

} // namespace

std::string clear_text_password_refusal ()
{
  const char *value = secure_getenv (refuse_clear_text_password_variable);
  const yes_no_t read = yes_no_of (value);
  if (read == yes_no_t::unset || read == yes_no_t::no)
    return std::string ();
  std::string setting = std::string (refuse_clear_text_password_variable) + "=" + shown_setting_value (value);
  // A value that is neither yes nor no still refuses; the text then gives the variable name, "=",
  // the shown value and this note.
  if (read == yes_no_t::neither)
    setting += ", neither yes nor no, taken as yes";
  return setting;
}

rmt_error_t make_authentication_event (const rmt_manager_config_t &config, const Orvapi_version_t &dispatcher_version,
                                       bool version_from_legacy_handshake, const std::string &clear_text_refusal,
                                       rmt_event_p &event)
{
  // Version 0.6 and every later version take the crypted path; 0.5, for example, falls through to
  // the checks below.
  if (!(dispatcher_version < crypted_password_api_version))
    {
      event = crypted_password_event (config);
      return rmt_error_t ();
    }
  if (!version_from_legacy_handshake)
    return refused (translate_message ("The dispatcher registered as a current one but asks for the password in "
                                       "clear text; it was not sent"));
  if (!clear_text_refusal.empty ())
    return refused (translate_message ("The dispatcher takes only a password in clear text, and sending one is "
                                       "switched off")
                    + std::string (" (") + clear_text_refusal + ")");
  return clear_password_event (config, event);
}
