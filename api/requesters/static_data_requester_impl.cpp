/*
 * Creates and frees the exported static-data requester together with its hidden record, which
 * create points at the given job.
 */
#include "api/requesters/static_data_requester_impl.h"

Orvapi_static_data_requester_t::Orvapi_static_data_requester_t () : impl (nullptr) {}

Orvapi_static_data_requester_t::~Orvapi_static_data_requester_t () = default;

Orvapi_static_data_requester_t *static_data_requester_impl_t::create (job_impl_t *job)
{
  auto *requester = new Orvapi_static_data_requester_t ();
  requester->impl = new static_data_requester_impl_t ();
  requester->impl->job = job;
  return requester;
}

void static_data_requester_impl_t::free (Orvapi_static_data_requester_t *requester)
{
  if (!requester)
    return;
  // The record goes first and impl is cleared before the wrapper itself is deleted.
  delete requester->impl;
  requester->impl = nullptr;
  delete requester;
}
