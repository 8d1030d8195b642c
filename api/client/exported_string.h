#pragma once

#include "foundation/orvn_string.h"
#include "orvapi/Orvapi_string.h"

// An internal string as the client gets it: a copy of its text.
inline Orvapi_string make_api_string (const orvn_string &text)
{
  return Orvapi_string (text.c_str ());
}
