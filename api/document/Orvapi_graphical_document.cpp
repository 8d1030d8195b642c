// The exported graphical document: each operation runs through the
// document's record while the manager's client lives
// (graphical_document_impl_t::with_client).

#include "api/client/exported_error.h"
#include "api/client/exported_string.h"
#include "api/document/graphical_document_impl.h"
#include "api/iface/rmt_request_arguments.h"
#include "api/request/request_handle_access.h"
#include "foundation/message_catalogue.h"

namespace
{

using document_iface_t = rmt_iface_to_viz_document_for_external_client_t;

// Runs one request method of the document interface.
template <class Send>
Orvapi_error_t send_to_document (graphical_document_impl_t &document, Send send)
{
  // The lambda ignores the link and calls through document_interface, so that interface must be
  // set; the rmt_error_t it returns is turned into the exported error type.
  return to_exported_error (
    document.with_client ([&] (client_link_t &) { return send (*document.document_interface); }));
}

// Run and pause are for a document opened for calculation only; nothing is
// sent otherwise.
rmt_error_t calculation_mode_required (const graphical_document_impl_t &document, const char *refusal)
{
  // Only the calculation open mode gives an empty (ok) error; any other mode gives
  // RMT_ERROR_CUSTOM carrying the translated refusal text.
  if (document.open_mode == Orvapi_GUI_OPEN_MODE__CALCULATION)
    return rmt_error_t ();
  return make_error_with_text (RMT_ERROR_CUSTOM, translate_message (refusal));
}

}

// A null impl marks a document without a record, and the destructor then does nothing.
Orvapi_graphical_document_t::Orvapi_graphical_document_t () : impl (nullptr) {}

Orvapi_graphical_document_t::~Orvapi_graphical_document_t ()
{
  if (!impl)
    return;
  // The record is owned here and deleted once, after its actor id is cleared and both interfaces
  // are released.
  impl->document_actor_id = rmt_no_actor_id;
  impl->main_window_interface.reset ();
  impl->document_interface.reset ();
  delete impl;
}

Orvapi_error_t Orvapi_graphical_document_t::api_version (Orvapi_version_t *version, Orvapi_request_t *request)
{
  return send_to_document (*impl, [&] (document_iface_t &iface) {
    // No answer callback is given: the caller's version pointer is handed straight to the
    // interface method.
    return iface.api_version (version, nullptr, request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_graphical_document_t::get_orvn_version (Orvapi_string *version, Orvapi_request_t *request)
{
  return send_to_document (*impl, [&] (document_iface_t &iface) {
    return iface.orvn_version (
      nullptr,
      [version] (rmt_event_orvn_version &answer) {
        if (version)
          *version = make_api_string (answer.version);
        return rmt_error_t ();
      },
      request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_graphical_document_t::state (Orvapi_job_state_t *state, Orvapi_request_t *request)
{
  return send_to_document (*impl, [&] (document_iface_t &iface) {
    // The state is returned through rmt_enum_output rather than through an answer callback.
    return iface.state (rmt_enum_output (state), request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_graphical_document_t::is_document_closed (bool *closed, Orvapi_request_t *request)
{
  // This question goes to the main window, not to the document: the document's actor id names
  // which document, and document_interface is not used.
  return to_exported_error (impl->with_client ([&] (client_link_t &) {
    return impl->main_window_interface->is_document_closed (impl->document_actor_id, closed,
                                                            request_handle_of (request));
  }));
}

Orvapi_error_t Orvapi_graphical_document_t::ask_to_close (Orvapi_request_t *request)
{
  return send_to_document (*impl, [&] (document_iface_t &iface) {
    return iface.external_ask_to_close (request_handle_of (request));
  });
}

Orvapi_error_t Orvapi_graphical_document_t::run_simulation (Orvapi_request_t *request)
{
  // The mode check runs before with_client, so a refused run sends nothing and needs no client.
  rmt_error_t allowed = calculation_mode_required (*impl, "Simulation can be run only in calculation mode");
  if (!allowed.ok ())
    return to_exported_error (allowed);
  return send_to_document (*impl,
                           [&] (document_iface_t &iface) { return iface.external_run (request_handle_of (request)); });
}

Orvapi_error_t Orvapi_graphical_document_t::pause_simulation (Orvapi_request_t *request)
{
  // The same check as for running, with its own refusal text.
  rmt_error_t allowed = calculation_mode_required (*impl, "Simulation can be paused only in calculation mode");
  if (!allowed.ok ())
    return to_exported_error (allowed);
  return send_to_document (
    *impl, [&] (document_iface_t &iface) { return iface.external_pause (request_handle_of (request)); });
}

Orvapi_error_t Orvapi_graphical_document_t::process_identifier (unsigned *process_id, Orvapi_request_t *request)
{
  return to_exported_error (impl->with_client ([&] (client_link_t &link) {
    // Made for this call only; the answer needs no interface.
    rmt_iface_to_local_queue_manager_for_external_client_t queue_manager (link.sender ());
    // The document's actor id picks the document whose GUI process id the queue manager reports.
    return queue_manager.external_get_gui_document_process_id (
      impl->document_actor_id, nullptr,
      [process_id] (rmt_event_external_get_gui_document_process_id &answer) {
        // The process id is narrowed to unsigned by a cast; a null process_id still sends the
        // request and only drops the answer.
        if (process_id)
          *process_id = static_cast<unsigned> (answer.process_id);
        return rmt_error_t ();
      },
      request_handle_of (request));
  }));
}
