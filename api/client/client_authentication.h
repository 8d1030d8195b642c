#pragma once

#include <string>

#include "foundation/error_record.h"
#include "orvapi/Orvapi_version.h"
#include "protocol/events/rmt_event.h"

struct rmt_manager_config_t;

// The authentication a client sends for the configuration's user, chosen by
// the dispatcher's API version:
//   - 0.6 or later: rmt_event_authenticate_by_crypted_password with the
//     stored crypted text unchanged;
//   - older, when that version was learnt through the older handshake and
//     clear_text_refusal is empty: the crypted text decrypted, in
//     rmt_event_authenticate; RMT_ERROR_FAILED_TO_DECRYPT_PASSWORD (116)
//     when it cannot be decrypted, with decrypt_password's reason (a
//     cipher setting that cannot be used among them);
//   - older otherwise (a dispatcher that registered the current way yet
//     claims an old version, or clear texts refused): no event,
//     RMT_ERROR_AUTHENTICATION_FAILED (80) with a text that names the reason
//     (the refusal as clear_text_password_refusal gave it).
// The user name must not be empty. No text made here holds the password or
// the crypted text; intermediate copies of the password are wiped.
rmt_error_t make_authentication_event (const rmt_manager_config_t &config, const Orvapi_version_t &dispatcher_version,
                                       bool version_from_legacy_handshake, const std::string &clear_text_refusal,
                                       rmt_event_p &event);

// Whether the environment forbids sending a clear password, read at every
// call from ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD: empty when it does not (the
// variable unset or empty, or a spelling of no: no, false, 0, off, in any
// letter case); else the setting as read, for the refusal's text. A
// spelling of yes (yes, true, 1, on) refuses, and so does any other value,
// the text then adding that it was taken as yes.
std::string clear_text_password_refusal ();

// The environment variable read by clear_text_password_refusal.
inline constexpr const char *refuse_clear_text_password_variable = "ORVAPI_REFUSE_CLEAR_TEXT_PASSWORD";
