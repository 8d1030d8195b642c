/*
 * Wraps a library request handle in Orvapi_request_t, which owns it; the destructor releases the
 * handle, then deletes it. test and wait forward to the handle and convert its error record for
 * the client. wait_any and wait_all first check the caller's array, then map it to handles (a null
 * request gives a null handle) and wait with no time limit (-1).
 */
#include "orvapi/Orvapi_request.h"

#include <vector>

#include "api/client/exported_error.h"
#include "api/request/request_handle_access.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// The handles of the requests; null entries stay null.
std::vector<rmt_request_handle_t *> handles_of (Orvapi_request_t **requests, int count)
{
  std::vector<rmt_request_handle_t *> handles (static_cast<size_t> (count), nullptr);
  for (int i = 0; i < count; ++i)
    handles[static_cast<size_t> (i)] = request_handle_of (requests[i]);
  return handles;
}

}

rmt_request_handle_t *request_handle_of (Orvapi_request_t *request)
{
  return request ? request->handle : nullptr;
}

Orvapi_request_t::Orvapi_request_t () : handle (new rmt_request_handle_t ()) {}

Orvapi_request_t::~Orvapi_request_t ()
{
  handle->release ();
  delete handle;
}

Orvapi_error_t Orvapi_request_t::test (int &answered)
{
  bool arrived = false;
  rmt_error_t result = handle->test (arrived);
  if (result.ok ())
    answered = arrived ? 1 : 0;
  return to_exported_error (result);
}

Orvapi_error_t Orvapi_request_t::wait ()
{
  return to_exported_error (handle->wait (-1));
}

Orvapi_error_t Orvapi_request_t::wait_any (Orvapi_request_t **requests, int count, int &index)
{
  // wait_any needs at least one request, so zero is refused before the array is read; wait_all
  // accepts zero, even with a null array.
  if (count <= 0)
    return Orvapi_error_t (RMT_ERROR_INVALID_SIZE);
  if (!requests)
    return Orvapi_error_t (RMT_ERROR_WRONG_REQUEST);
  std::vector<rmt_request_handle_t *> handles = handles_of (requests, count);
  int32_t position = index;
  rmt_error_t result = rmt_request_handle_t::wait_any (handles.data (), count, position, -1);
  index = position;
  return to_exported_error (result);
}

Orvapi_error_t Orvapi_request_t::wait_all (Orvapi_request_t **requests, int count, Orvapi_error_t *errors)
{
  if (count < 0)
    return Orvapi_error_t (RMT_ERROR_INVALID_SIZE);
  if (count > 0 && !requests)
    return Orvapi_error_t (RMT_ERROR_WRONG_REQUEST);
  std::vector<rmt_request_handle_t *> handles = handles_of (requests, count);
  std::vector<rmt_error_t> results (static_cast<size_t> (count));
  rmt_error_t overall = rmt_request_handle_t::wait_all (handles.data (), count, results.data ());
  // errors is optional; when given, it must hold count entries, each set from the matching result.
  if (errors)
    for (int i = 0; i < count; ++i)
      errors[i] = to_exported_error (results[static_cast<size_t> (i)]);
  return to_exported_error (overall);
}
