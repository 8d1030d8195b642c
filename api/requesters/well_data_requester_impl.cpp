/*
 * Creates and frees the exported well-data requester with its hidden record, and keeps the job's
 * API version in the job's shared record once a blocking ask has succeeded.
 */
#include "api/requesters/well_data_requester_impl.h"

#include "api/iface/own_question.h"
#include "api/requesters/requester_call.h"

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

namespace
{

int64_t version_code (const Orvapi_version_t &version)
{
  // Major goes into the high 32 bits and minor into the low 32, so one atomic int64 holds both;
  // version 2.5 gives 0x200000005.
  return int64_t (uint64_t (uint32_t (version.major_version ())) << 32 | uint32_t (version.minor_version ()));
}

Orvapi_version_t version_of (int64_t code)
{
  // The same layout unpacked: the high half is major, the low half minor.
  return Orvapi_version_t (int32_t (code >> 32), int32_t (uint32_t (code)));
}

}

rmt_error_t well_data_requester_impl_t::known_job_api_version (Orvapi_version_t &version)
{
  job_record_t &record = *job->record;
  // This acquire pairs with the release store of the flag below, so a true flag guarantees the
  // relaxed read of api_version sees the stored code.
  if (record.api_version_known.load (std::memory_order_acquire))
    {
      version = version_of (record.api_version.load (std::memory_order_relaxed));
      return rmt_error_t ();
    }
  Orvapi_version_t asked (0, 0);
  // No lock covers the ask: threads that all find the version unknown may each ask the job and
  // each store their own answer.
  rmt_error_t result = job->with_client ([&] (rmt_external_client_t &, requester_call::iface_t &iface) {
    return own_question::ask_within ("the job's API version", own_question::simulator_answer_ms,
                                     [&] (rmt_request_handle_t *handle) {
                                       return iface.api_version (&asked, nullptr, handle);
                                     });
  });
  // A failed ask leaves the flag unset, so the next call asks again.
  if (!result.ok ())
    return result;
  // The code is stored before the flag is released, so a reader that sees the flag never reads an
  // unset code.
  record.api_version.store (version_code (asked), std::memory_order_relaxed);
  record.api_version_known.store (true, std::memory_order_release);
  version = asked;
  return result;
}
