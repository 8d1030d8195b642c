/*
 * Creates and frees exported managers. Creation builds the shared client link, then three peer
 * interfaces over its one sender, and hands the record to a new exported object. Freeing works in
 * the opposite order: interfaces first, then a disconnect, then the link is dropped.
 */
#include "api/manager/manager_impl.h"

#include "api/client/create_external_client.h"
#include "foundation/vocabulary/rmt_error_codes.h"

Orvapi_manager_t *manager_impl_t::create_manager ()
{
  auto impl = std::make_unique<manager_impl_t> ();
  impl->link = std::make_shared<client_link_t> (create_external_client ());
  rmt_request_sender_t *sender = impl->link->sender ();
  impl->server_interface = std::make_unique<rmt_iface_to_rmt_server_for_external_client_t> (sender);
  impl->remote_queue_manager_interface =
    std::make_unique<rmt_iface_to_remote_queue_manager_for_external_client_t> (sender);
  impl->local_queue_manager_interface =
    std::make_unique<rmt_iface_to_local_queue_manager_for_external_client_t> (sender);
  Orvapi_manager_t *manager = new Orvapi_manager_t ();
  // Until this release, the unique_ptr frees the record if anything before it throws.
  manager->impl = impl.release ();
  return manager;
}

void manager_impl_t::free_manager (Orvapi_manager_t *manager)
{
  if (!manager)
    return;
  manager_impl_t *impl = manager->impl;
  // The interfaces, built over the link's sender, are reset before the link is dropped.
  impl->server_interface.reset ();
  impl->main_window_interface.reset ();
  impl->remote_queue_manager_interface.reset ();
  impl->local_queue_manager_interface.reset ();
  impl->client ().disconnect ();
  // Drops the manager's reference only; the client is freed here unless a job operation still
  // holds it.
  impl->link.reset ();
  delete impl;
  manager->impl = nullptr;
  // impl is cleared first, so the exported object never points at a freed record.
  delete manager;
}

Orvapi_error_t Orvapi::orvn_create_manager (Orvapi_manager_t **manager)
{
  if (!manager)
    return Orvapi_error_t (RMT_ERROR_WRONG_PARAM, "orvn_create_manager needs a place for the manager");
  *manager = manager_impl_t::create_manager ();
  return Orvapi_error_t ();
}

void Orvapi::orvn_free_manager (Orvapi_manager_t *manager)
{
  manager_impl_t::free_manager (manager);
}
