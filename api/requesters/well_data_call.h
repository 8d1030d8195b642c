#pragma once

#include "api/requesters/requester_call.h"
#include "api/requesters/well_data_requester_impl.h"

// The road of one well-data operation, shared by the source files of the
// exported well-data requester.

namespace well_data_call
{

// The caller's well list as the request builders take it.
inline rmt_in<int32_t> wells_of (const int *wells, int n)
{
  return rmt_in<int32_t> (wells, n);
}

// Runs send_request (job interface, handle of the caller's request) through
// the requester's job.
template <class Send>
Orvapi_error_t ask_job (well_data_requester_impl_t *impl, Orvapi_request_t *request, Send &&send_request)
{
  return requester_call::through_job (*impl->job, [&] (requester_call::iface_t &iface) {
    return send_request (iface, request_handle_of (request));
  });
}

}
