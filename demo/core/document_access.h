#pragma once

#include <memory>

#include "Orvapi.h"

// The calls the document control window makes on a graphical document, so
// that the window can be driven by a stand-in document in tests. Blocking
// calls, GUI thread. Destroying the object frees the document (a document
// that is still open is asked to close first).
class document_access_t
{
public:
  virtual ~document_access_t () = default;

  virtual Orvapi_error_t process_identifier (unsigned *process_id) = 0;
  virtual Orvapi_error_t run_simulation () = 0;
  virtual Orvapi_error_t pause_simulation () = 0;
  virtual Orvapi_error_t state (Orvapi_job_state_t *state) = 0;
  virtual Orvapi_error_t ask_to_close () = 0;
};

// Takes over a document that Orvapi_manager_t::launch_graphical_document
// made; freed with Orvapi::orvn_free_document. Null gives null.
std::unique_ptr<document_access_t> library_document (Orvapi_graphical_document_t *document);
