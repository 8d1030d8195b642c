/*
 * Builds a link whose sender is made over the client it now owns; owned_client is declared first,
 * so it is set before the sender uses it.
 */
#include "api/manager/client_link.h"

#include <utility>

client_link_t::client_link_t (std::unique_ptr<rmt_external_client_t> client)
  : owned_client (std::move (client)), connection_sender (*owned_client)
{
}
