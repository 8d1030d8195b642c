#pragma once

#include <cstdint>

#include "foundation/error_record.h"

class rmt_answer_handler_t;

// How a caller follows a request that the connection sent without waiting:
// the request's number and the answer handler that receives its answer.
// The caller tests whether the answer has arrived, waits for it (alone,
// the first of several, or all of several) and finally releases the handle.
// Whichever call takes the answer applies it in the calling thread: the
// answer's values go to the outputs bound into the request and its callback
// runs there; the call's result is the answer's outcome (the error record of
// an error answer, text included).
//
// States: empty (constructed or released), filled (by a send: usable),
// done (answer taken and applied). A send fills a handle but does not clear
// `done`: release a handle before it is filled again.
//
// A handle is used by one thread at a time. The answer handler belongs to
// the connection and must outlive every filled handle that refers to it.
class rmt_request_handle_t
{
public:
  int32_t request_number = -1;
  bool done = false;
  bool valid = false;
  rmt_answer_handler_t *answer_handler = nullptr;

  // Filled by the connection's send: number, handler, valid.
  void fill (int32_t number, rmt_answer_handler_t *handler);
  // An answer handler is set, the number is 0 or more and the handle valid.
  bool usable () const;

  // Forgets the request; an answer not yet taken will be dropped.
  void release ();
  // Whether the answer has arrived; it is neither taken nor applied.
  // RMT_ERROR_WRONG_REQUEST (11) for a handle that is not usable.
  rmt_error_t test (bool &arrived);
  // wait_any over this handle alone. timeout_ms -1: no limit.
  rmt_error_t wait (int32_t timeout_ms);

  // Waits for the first of the requests to be answered, applies that answer
  // and gives its position in `index`. RMT_ERROR_INVALID_SIZE (12) for
  // count 0 or less; RMT_ERROR_WRONG_REQUEST (11) when a handle is not
  // usable or belongs to another connection than the first;
  // RMT_ERROR_WAIT_TIMEOUT (100) when the time-out passes first (the
  // requests stay pending).
  static rmt_error_t wait_any (rmt_request_handle_t *handles[], int32_t count, int32_t &index, int32_t timeout_ms);
  // Waits for every request in turn without time-out and applies each
  // answer; results[i] (when given) receives request i's outcome. The first
  // failure in order is the result.
  static rmt_error_t wait_all (rmt_request_handle_t *handles[], int32_t count, rmt_error_t results[]);

private:
  // Takes one answer out of the handler and applies it.
  rmt_error_t take_and_apply (int32_t timeout_ms);
};
