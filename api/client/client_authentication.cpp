#include "api/client/client_authentication.h"

#include <stdlib.h>
#include <strings.h>

#include "events/dispatcher_job_events.h"
#include "foundation/crypted_password.h"
#include "foundation/message_catalogue.h"
#include "foundation/secret_text.h"
#include "foundation/vocabulary/rmt_error_codes.h"
#include "protocol/transport/rmt_manager_config.h"

namespace
{

// The first API version whose dispatchers take the crypted text.
const Orvapi_version_t crypted_password_api_version (0, 6);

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
    return rmt_error_t (RMT_ERROR_FAILED_TO_DECRYPT_PASSWORD);
  auto authenticate = std::make_unique<rmt_event_authenticate> ();
  authenticate->user_name = config.user_name;
  assign_secret (authenticate->password, password.text ());
  event = std::move (authenticate);
  return rmt_error_t ();
}

rmt_error_t refused (const char *reason)
{
  return make_error_with_text (RMT_ERROR_AUTHENTICATION_FAILED, translate_message (reason));
}

} // namespace

bool clear_text_password_refused ()
{
  const char *value = secure_getenv (refuse_clear_text_password_variable);
  return value && strcasecmp (value, "yes") == 0;
}

rmt_error_t make_authentication_event (const rmt_manager_config_t &config, const Orvapi_version_t &dispatcher_version,
                                       bool version_from_legacy_handshake, bool clear_text_refused,
                                       rmt_event_p &event)
{
  if (!(dispatcher_version < crypted_password_api_version))
    {
      event = crypted_password_event (config);
      return rmt_error_t ();
    }
  if (!version_from_legacy_handshake)
    return refused ("The dispatcher registered as a current one but asks for the password in clear text; it was "
                    "not sent");
  if (clear_text_refused)
    return refused ("The dispatcher takes only a password in clear text, and sending one is switched off "
                    "(ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD)");
  return clear_password_event (config, event);
}
