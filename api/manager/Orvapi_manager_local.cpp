// The exported manager's operations on a dispatcher of its own: starting it,
// launching the simulator's main window on it, and opening graphical
// documents in that window.

#include "api/client/exported_error.h"
#include "api/document/graphical_document_impl.h"
#include "api/manager/manager_impl.h"
#include "api/request/request_handle_access.h"
#include "api/start_params/start_params_access.h"
#include "events/start_params.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// The GUI-window time-out a manager's own dispatcher gets, in seconds.
constexpr int32_t gui_window_timeout = 10;

// Turns a null path into an empty string, since building a std::string from a null pointer is
// undefined.
std::string path_text (const char *path)
{
  return path ? path : "";
}

}

Orvapi_error_t Orvapi_manager_t::create_local_dispatcher (const char *executable_path, const char *log_path, int *port)
{
  // Filled in by the start; its port is reported only when the start succeeds.
  rmt_manager_config_t config;
  rmt_error_t started = impl->client ().create_local_dispatcher (path_text (executable_path), path_text (log_path),
                                                                 &config, gui_window_timeout, false);
  // Example: a failed start writes -1 into a non-null port.
  if (port)
    *port = started.ok () ? config.port : -1;
  return to_exported_error (started);
}

Orvapi_error_t Orvapi_manager_t::create_local_dispatcher__force_ports (const char *executable_path,
                                                                      const char *log_path, int port)
{
  // The caller's port is passed on as given, and nothing is written back.
  return to_exported_error (impl->client ().create_local_dispatcher__force_ports (
    path_text (executable_path), path_text (log_path), port, gui_window_timeout));
}

Orvapi_error_t Orvapi_manager_t::launch_orvn_main_window (const char *executable_path, unsigned *process_id)
{
  int32_t actor_id = rmt_no_actor_id;
  uint32_t started_process = 0;
  rmt_error_t launched
    = impl->client ().launch_main_window (path_text (executable_path), &actor_id, &started_process);
  // On failure neither process_id nor the main-window interface is touched.
  if (!launched.ok ())
    return to_exported_error (launched);
  if (process_id)
    *process_id = started_process;
  // Made only after a successful launch, over the link's sender, and it replaces any earlier one;
  // launch_graphical_document refuses to run without it.
  impl->main_window_interface = std::make_unique<rmt_iface_to_main_window_for_external_client_t> (impl->link->sender ());
  return Orvapi_error_t ();
}

Orvapi_error_t Orvapi_manager_t::launch_graphical_document (const Orvapi_start_params_t &params,
                                                            Orvapi_graphical_document_t *&document,
                                                            Orvapi_request_t *request)
{
  const start_params_record_t &record = start_params_record_of (params);
  rmt_external_client_t &client = impl->client ();
  // Checked in order: a missing model, a remote dispatcher, then no main window, each giving its
  // own error.
  if (record.model_path.empty ())
    return Orvapi_error_t (RMT_ERROR_MODEL_NOT_SPECIFIED);
  if (!client.is_local_dispatcher)
    return Orvapi_error_t (RMT_ERROR_NOT_SUPPORTED_IN_REMOTE_QUEUE);
  if (client.main_window_actor_id == rmt_no_actor_id || !impl->main_window_interface)
    return Orvapi_error_t (RMT_ERROR_SUPPORTED_ONLY_IN_MAIN_WINDOW);

  rmt_start_params wire_params = record.make_rmt_start_params ();
  // The open mode is taken from the wire parameters and carried into the answer step for the new
  // document.
  const auto open_mode = static_cast<Orvapi_gui_open_mode_t> (wire_params.gui_open_mode);
  std::weak_ptr<client_link_t> link = impl->link;
  // The answer step writes through the caller's reference, so document must stay valid until the
  // request has completed.
  Orvapi_graphical_document_t **output = &document;
  // Holds only a weak link: if the manager is freed before the answer comes, the step reports the
  // dispatcher as down instead of making a document over a freed client.
  auto answer_step = [link, output, open_mode] (rmt_event_external_start_graphical_document &answer) {
    client_link_p held = link.lock ();
    if (!held)
      return rmt_error_t (RMT_ERROR_DISPATCHER_IS_DOWN, "the manager of this document has been freed");
    *output = graphical_document_impl_t::make_graphical_document (held, answer.new_actor_id, open_mode);
    return rmt_error_t ();
  };
  return to_exported_error (impl->main_window_interface->external_start_graphical_document (
    wire_params, nullptr, answer_step, request_handle_of (request)));
}
