/*
 * Fixed protocol version values compared when connecting and registering; each call returns a
 * fresh value.
 */
#include "protocol/connection/protocol_versions.h"

const char *const legacy_dispatcher_version_text = "<4.2.1";

Orvapi_version_t rmt_api_version ()
{
  return Orvapi_version_t (0, 9);
}

Orvapi_version_t default_required_dispatcher_api_version ()
{
  return Orvapi_version_t (0, 3);
}

Orvapi_version_t legacy_peer_api_version ()
{
  return Orvapi_version_t (0, 6);
}
