/*
 * Builds and frees the exported graphical-document object. make_graphical_document fills a hidden
 * record with the actor id, a weak client reference, the dispatcher epoch current at creation and
 * both peer interfaces. free_graphical_document runs close_before_free before it deletes the
 * object.
 */
#include "api/document/graphical_document_impl.h"

#include "api/iface/own_question.h"

Orvapi_graphical_document_t *graphical_document_impl_t::make_graphical_document (const client_link_p &client,
                                                                                 rmt_actor_id_t document_actor_id,
                                                                                 Orvapi_gui_open_mode_t open_mode)
{
  auto impl = std::make_unique<graphical_document_impl_t> ();
  impl->document_actor_id = document_actor_id;
  impl->client = client;
  // with_client compares the client's epoch against this snapshot and refuses every later
  // operation once the two differ.
  impl->dispatcher_epoch = client->client ().get_dispatcher_epoch ();
  impl->open_mode = open_mode;
  impl->document_interface
    = std::make_unique<rmt_iface_to_viz_document_for_external_client_t> (client->sender (), document_actor_id);
  impl->main_window_interface = std::make_unique<rmt_iface_to_main_window_for_external_client_t> (client->sender ());
  Orvapi_graphical_document_t *document = new Orvapi_graphical_document_t ();
  // Until this release the unique_ptr still owns the record, so if the new above throws, the
  // record is freed rather than leaked.
  document->impl = impl.release ();
  return document;
}

void graphical_document_impl_t::free_graphical_document (Orvapi_graphical_document_t *document)
{
  if (!document)
    return;
  (void) document->impl->close_before_free (own_question::simulator_answer_ms);
  delete document;
}

rmt_error_t graphical_document_impl_t::close_before_free (int32_t question_ms)
{
  return with_client ([this, question_ms] (client_link_t &) {
    bool closed = false;
    rmt_error_t asked = own_question::ask_within (
      "whether the document is closed", question_ms, [this, &closed] (rmt_request_handle_t *handle) {
        return main_window_interface->is_document_closed (document_actor_id, &closed, handle);
      });
    const bool unanswered = asked.code == RMT_ERROR_WAIT_TIMEOUT;
    if ((asked.ok () && !closed) || unanswered)
      (void) own_question::tell (
        [this] (rmt_request_handle_t *handle) { return document_interface->external_ask_to_close (handle); });
    return asked;
  });
}

void Orvapi::orvn_free_document (Orvapi_graphical_document_t *document)
{
  graphical_document_impl_t::free_graphical_document (document);
}
