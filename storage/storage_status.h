#pragma once

// Failure statuses of the project storage. Every message is looked up in the
// message catalogue first; placeholders ("{}") are filled afterwards, so a
// translation keeps them. Free functions without state; thread-safe.

#include <fmt/core.h>

#include "foundation/error_record.h"
#include "foundation/message_catalogue.h"
#include "foundation/string_utils.h"

// A failure carrying the translated message.
orvn_error_t storage_failure (const char *message);

// A failure carrying the translated pattern with its "{}" filled in.
template <typename... Args>
orvn_error_t
storage_failure (const char *pattern, const Args &...args)
{
  return orvn_error_t (
    fmt::format (fmt::runtime (translate_message (pattern)), args...));
}

// A failure carrying the translated printf pattern with its conversions
// ("%s", ...) filled in; the arguments are what printf takes (C texts).
template <typename... Args>
orvn_error_t
storage_failure_printf (const char *pattern, Args... args)
{
  return orvn_error_t (string_printf (translate_message (pattern), args...));
}
