/*
 * Builds a port's bind refusal and reads its reason back, both through refusal_head, so the
 * prefixes match.
 */
#include "dispatcher/bind_refusal.h"

#include <fmt/format.h>

#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

std::string refusal_head (int32_t port)
{
  return fmt::format ("Cannot bind socket to port {}: ", port);
}

}

rmt_error_t bind_refusal (int32_t port, const std::string &reason)
{
  return make_error_with_text (RMT_ERROR_BIND, refusal_head (port) + reason);
}

std::string bind_refusal_reason (const rmt_error_t &error, int32_t port)
{
  const std::string text = error.description ();
  const std::string head = refusal_head (port);
  // Only a bind error that starts with this port's head is cut; a refusal of another port comes
  // back whole.
  if (error.code == RMT_ERROR_BIND && text.rfind (head, 0) == 0)
    return text.substr (head.size ());
  return text;
}
