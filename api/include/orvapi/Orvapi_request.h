#pragma once

#include "orvapi/Orvapi_error.h"
#include "orvapi/Orvapi_export.h"

class rmt_request_handle_t;

// One exchange in flight. Pass a request as the last argument of any data
// operation to make it return as soon as its event is queued; then test the
// request or wait for it. The answer (outputs written, answer step run) is
// applied in the thread that waits, never elsewhere. The outputs given to the
// operation and the request must stay valid until the answer is applied.
//
// Idle: a new request, or one whose call failed before sending; test and the
// waits return 11. Active: after a call returned 0. Answered: after a wait
// applied the answer; waiting again returns at once without applying twice.
// A request may be passed to a new call; an earlier exchange still pending
// is cancelled first and its answer dropped. Destroying an active request
// cancels it: its answer is dropped (what was asked still goes: a stop kept
// until its job registers reaches the job all the same, see
// Orvapi_job_t::stop). A request is used by one thread at a time; not
// copyable.
class ORVAPI_EXPORT Orvapi_request_t
{
public:
  Orvapi_request_t ();
  Orvapi_request_t (const Orvapi_request_t &) = delete;
  Orvapi_request_t &operator= (const Orvapi_request_t &) = delete;
  ~Orvapi_request_t ();

  // Sets answered to 1 when the answer has arrived and waits to be applied,
  // else 0. Never blocks, never applies. 11 for an idle request (answered
  // is then not written). It looks at this request alone.
  Orvapi_error_t test (int &answered);

  // Blocks until the answer has arrived and applies it; the result is the
  // answer's error, or that of the operation's answer step.
  Orvapi_error_t wait ();

  // Blocks until one of count requests of one manager is answered, applies
  // that answer and sets index to its position (the lowest position when
  // several have arrived). 12 for count 0 or less; 11, before waiting, when
  // a request is idle or belongs to another manager.
  static Orvapi_error_t wait_any (Orvapi_request_t **requests, int count, int &index);

  // Waits for every request in turn and applies each answer. errors, when
  // not null, has room for count records and receives each request's
  // result. The result is the first non-zero one, 0 when all succeeded.
  static Orvapi_error_t wait_all (Orvapi_request_t **requests, int count, Orvapi_error_t *errors);

private:
  friend rmt_request_handle_t *request_handle_of (Orvapi_request_t *request);

  rmt_request_handle_t *handle;
};
