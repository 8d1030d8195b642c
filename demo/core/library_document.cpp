/*
 * Adapts a library graphical document to document_access_t. Each override forwards to the same
 * call on the wrapped document and returns its error unchanged. The wrapper owns the document and
 * frees it through the library when destroyed.
 */
#include "core/document_access.h"

namespace
{
class library_document_t final : public document_access_t
{
public:
  explicit library_document_t (Orvapi_graphical_document_t *document_) : document (document_) {}
  ~library_document_t () override { Orvapi::orvn_free_document (document); }
  // Copying is deleted because two copies would both free the same document.
  library_document_t (const library_document_t &) = delete;
  library_document_t &operator= (const library_document_t &) = delete;

  Orvapi_error_t process_identifier (unsigned *process_id) override
  {
    return document->process_identifier (process_id);
  }
  Orvapi_error_t run_simulation () override { return document->run_simulation (); }
  Orvapi_error_t pause_simulation () override { return document->pause_simulation (); }
  Orvapi_error_t state (Orvapi_job_state_t *state) override { return document->state (state); }
  Orvapi_error_t ask_to_close () override { return document->ask_to_close (); }

private:
  Orvapi_graphical_document_t *document;
};
} // namespace

std::unique_ptr<document_access_t> library_document (Orvapi_graphical_document_t *document)
{
  // A null document gives a null wrapper rather than an object whose calls would go through a null
  // pointer.
  if (document == nullptr)
    return nullptr;
  return std::make_unique<library_document_t> (document);
}
