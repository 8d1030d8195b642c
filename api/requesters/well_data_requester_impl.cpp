#include "api/requesters/well_data_requester_impl.h"

Orvapi_well_data_requester_t::Orvapi_well_data_requester_t () : impl (nullptr) {}

Orvapi_well_data_requester_t::~Orvapi_well_data_requester_t () = default;

Orvapi_well_data_requester_t *well_data_requester_impl_t::create (job_impl_t *job)
{
  auto *requester = new Orvapi_well_data_requester_t ();
  requester->impl = new well_data_requester_impl_t ();
  requester->impl->job = job;
  return requester;
}

void well_data_requester_impl_t::free (Orvapi_well_data_requester_t *requester)
{
  if (!requester)
    return;
  delete requester->impl;
  requester->impl = nullptr;
  delete requester;
}
