#pragma once

#include <memory>

#include "Orvapi.h"
#include "api/iface/rmt_peer_interfaces.h"
#include "api/manager/client_link.h"

// The hidden record of an Orvapi_manager_t: the client behind it (shared
// with the jobs made through it, see client_link_t) and the four interfaces
// through which the manager's operations reach the dispatcher and the
// simulator's main window. The main-window interface stays null until a
// main window has been launched.
//
// Ownership: the record owns the interfaces and the only owning reference to
// the client; the exported object owns the record. Thread safety: that of
// the exported manager (blocking calls may come from several threads;
// connect, disconnect and destruction from one).
class manager_impl_t
{
public:
  client_link_p link;
  std::unique_ptr<rmt_iface_to_rmt_server_for_external_client_t> server_interface;
  std::unique_ptr<rmt_iface_to_main_window_for_external_client_t> main_window_interface;
  std::unique_ptr<rmt_iface_to_remote_queue_manager_for_external_client_t> remote_queue_manager_interface;
  std::unique_ptr<rmt_iface_to_local_queue_manager_for_external_client_t> local_queue_manager_interface;

  rmt_external_client_t &client () { return link->client (); }

  // A new manager with its client and the server, remote and local
  // queue-manager interfaces; never null.
  static Orvapi_manager_t *create_manager ();
  // Deletes the interfaces, disconnects, then frees the client (once no job
  // operation holds it any more), the record and the manager. Null is
  // ignored.
  static void free_manager (Orvapi_manager_t *manager);

  static manager_impl_t &of (Orvapi_manager_t &manager) { return *manager.impl; }
  static const manager_impl_t &of (const Orvapi_manager_t &manager) { return *manager.impl; }
};
