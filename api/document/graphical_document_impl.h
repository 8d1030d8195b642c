#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "Orvapi.h"
#include "api/iface/rmt_peer_interfaces.h"
#include "api/manager/client_link.h"
#include "foundation/vocabulary/rmt_error_codes.h"

// The hidden record of an Orvapi_graphical_document_t: the interfaces to the
// document (peer: its actor id) and to the main window (-3), the document's
// actor id, the open mode it was launched with, and a weak reference to the
// client of the manager that launched it.
//
// Every operation that talks to a peer runs inside with_client: the client
// is held for the operation's duration, and once the manager has been freed
// the operation fails with RMT_ERROR_DISPATCHER_IS_DOWN (83) without touching
// anything of it. So does every operation once the manager has moved to
// another dispatcher (rmt_external_client_t::get_dispatcher_epoch), whose
// actor of the same id is another actor.
//
// Ownership: the record owns both interfaces; the exported object owns the
// record. A document is used by one thread at a time; its requests must be
// waited for or destroyed before it is freed.
class graphical_document_impl_t
{
public:
  std::unique_ptr<rmt_iface_to_viz_document_for_external_client_t> document_interface;
  std::unique_ptr<rmt_iface_to_main_window_for_external_client_t> main_window_interface;
  rmt_actor_id_t document_actor_id = rmt_no_actor_id;
  std::weak_ptr<client_link_t> client;
  uint64_t dispatcher_epoch = 0;
  Orvapi_gui_open_mode_t open_mode = Orvapi_GUI_OPEN_MODE__INVALID;

  // A document object for the actor id that the main window answered.
  static Orvapi_graphical_document_t *make_graphical_document (const client_link_p &client,
                                                               rmt_actor_id_t document_actor_id,
                                                               Orvapi_gui_open_mode_t open_mode);
  // Closes the document (close_before_free with the main window's bound,
  // own_question::simulator_answer_ms; nothing once the manager is gone or
  // has moved to another dispatcher), then frees the interfaces, the record
  // and the object. Null is ignored.
  static void free_graphical_document (Orvapi_graphical_document_t *document);
  // Asks the main window whether the document is closed, waiting at most
  // question_ms, and asks the document to close, without waiting for its
  // answer, unless the main window answered that it is closed: also when no
  // answer came in time (an open document must not be left behind). Errors
  // are dropped, but for the exchange of the question: 0 once answered in
  // time, 100 when not, or what failed the question otherwise (then
  // nothing is sent).
  rmt_error_t close_before_free (int32_t question_ms);

  static graphical_document_impl_t &of (Orvapi_graphical_document_t &document) { return *document.impl; }

  // Runs call (client link) with the client held; 83 once the manager was
  // freed or has moved to another dispatcher.
  template <class Call>
  rmt_error_t with_client (Call &&call)
  {
    client_link_p held = client.lock ();
    if (!held)
      return rmt_error_t (RMT_ERROR_DISPATCHER_IS_DOWN, "the manager of this document has been freed");
    if (held->client ().get_dispatcher_epoch () != dispatcher_epoch)
      return rmt_error_t (RMT_ERROR_DISPATCHER_IS_DOWN, "Dispatcher is down: the document was opened on a "
                                                        "dispatcher that its manager has left for another one");
    return std::forward<Call> (call) (*held);
  }
};
