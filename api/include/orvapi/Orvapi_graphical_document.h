#pragma once

#include "orvapi/Orvapi_enums.h"
#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_export.h"
#include "orvapi/Orvapi_request.h"
#include "orvapi/Orvapi_string.h"
#include "orvapi/Orvapi_version.h"

class graphical_document_impl_t;

// A client's handle on a model opened as a graphical document in the
// simulator's main window. Made by Orvapi_manager_t::launch_graphical_document,
// freed by Orvapi::orvn_free_document before the manager. Run and pause work
// only for a document opened in calculation mode (118 otherwise, nothing
// sent). Data operations take an optional request last (see
// Orvapi_manager_t). A document held after its manager was freed, or after
// the manager has connected to another dispatcher (launch_orvn_main_window
// starts one anew), only reports errors (83) until it is freed. Used by one
// thread at a time.
class ORVAPI_EXPORT Orvapi_graphical_document_t
{
public:
  Orvapi_error_t api_version (Orvapi_version_t *version, Orvapi_request_t *request = nullptr);
  Orvapi_error_t get_orvn_version (Orvapi_string *version, Orvapi_request_t *request = nullptr);
  Orvapi_error_t state (Orvapi_job_state_t *state, Orvapi_request_t *request = nullptr);
  // Asks the main window whether the document has been closed.
  Orvapi_error_t is_document_closed (bool *closed, Orvapi_request_t *request = nullptr);
  Orvapi_error_t ask_to_close (Orvapi_request_t *request = nullptr);
  Orvapi_error_t run_simulation (Orvapi_request_t *request = nullptr);
  Orvapi_error_t pause_simulation (Orvapi_request_t *request = nullptr);
  // The process id of the document's GUI process.
  Orvapi_error_t process_identifier (unsigned *process_id, Orvapi_request_t *request = nullptr);

private:
  friend class graphical_document_impl_t;

  Orvapi_graphical_document_t ();
  ~Orvapi_graphical_document_t ();
  Orvapi_graphical_document_t (const Orvapi_graphical_document_t &) = delete;
  Orvapi_graphical_document_t &operator= (const Orvapi_graphical_document_t &) = delete;

  graphical_document_impl_t *impl;
};
