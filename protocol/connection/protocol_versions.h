#pragma once

#include "orvapi/Orvapi_version.h"

// The protocol API versions that connecting and registering compare.
// Immutable; thread-safe.

// This library's own protocol API version (0.9): sent as "self_api_version"
// when registering and as "cur_api_version" when checking compatibility.
Orvapi_version_t rmt_api_version ();

// The minimum dispatcher API version required when the caller of connect
// names none (0.3).
Orvapi_version_t default_required_dispatcher_api_version ();

// The API version assumed for a dispatcher reached through the legacy job
// registration (0.6).
Orvapi_version_t legacy_peer_api_version ();

// The dispatcher version text assumed after the legacy job registration.
extern const char *const legacy_dispatcher_version_text;
