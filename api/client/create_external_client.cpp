/*
 * Makes a new external client with actor type EXTERNAL_CLIENT, its own event separator, a null
 * third argument and the global dummy progress reporter; the caller owns it.
 */
#include "api/client/create_external_client.h"

#include "foundation/progress_reporter.h"
#include "protocol/connection/rmt_event_separator.h"

std::unique_ptr<rmt_external_client_t> create_external_client ()
{
  return std::make_unique<rmt_external_client_t> (rmt_actor_type_t::EXTERNAL_CLIENT,
                                                  std::make_unique<rmt_external_client_event_separator_t> (), nullptr,
                                                  &global_dummy_progress_reporter ());
}
