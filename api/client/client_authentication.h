#pragma once

#include "foundation/error_record.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/events/rmt_event.h"

struct rmt_manager_config_t;

// The authentication a client sends for the configuration's user, chosen by
// the dispatcher's API version:
//   - 0.6 or later: rmt_event_authenticate_by_crypted_password with the
//     stored crypted text unchanged;
//   - older, when that version was learnt through the older handshake and
//     clear_text_refused is false: the crypted text decrypted, in
//     rmt_event_authenticate; RMT_ERROR_FAILED_TO_DECRYPT_PASSWORD (116),
//     without text, when it cannot be decrypted;
//   - older otherwise (a dispatcher that registered the current way yet
//     claims an old version, or clear texts refused): no event,
//     RMT_ERROR_AUTHENTICATION_FAILED (80) with a text that names the reason.
// The user name must not be empty. No text made here holds the password or
// the crypted text; intermediate copies of the password are wiped.
rmt_error_t make_authentication_event (const rmt_manager_config_t &config, const Orvapi_version_t &dispatcher_version,
                                       bool version_from_legacy_handshake, bool clear_text_refused,
                                       rmt_event_p &event);

// Whether the environment forbids sending a clear password: the variable
// ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD is "yes" in any letter case. Read at
// every call.
bool clear_text_password_refused ();

// The environment variable read by clear_text_password_refused.
inline constexpr const char *refuse_clear_text_password_variable = "ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD";
