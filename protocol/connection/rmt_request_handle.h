#pragma once

#include <cstdint>
#include <memory>

#include "foundation/error_record.h"

class rmt_answer_handler_t;

// How a caller follows a request that the connection sent without waiting:
// the request's number and the answer handler that receives its answer.
// The caller tests whether the answer has arrived, waits for it (alone,
// the first of several, or all of several) and finally releases the handle.
// Whichever call takes the answer applies it in the calling thread: the
// answer's values go to the outputs bound into the request and its callback
// runs there; the call's result is the answer's outcome (the error record of
// an error answer, text included; an error answer whose code is 0 is
// malformed and gives RMT_ERROR_WRONG_ANSWER, 113).
//
// States: empty (constructed or released), filled (by a send: usable), done
// (answer taken and applied). Filling a handle that still follows an
// earlier request releases that request first (its late answer is
// dropped). A done handle is not usable: waits on it return
// RMT_ERROR_WRONG_REQUEST (11) at once and apply nothing twice; test reports
// no stored answer.
//
// The handle refers to the answer handler weakly: once the connection (and
// with it the handler) is gone, the handle acts as one without a handler
// (11 from test and the waits; release does nothing).
//
// A handle is used by one thread at a time.
class rmt_request_handle_t
{
public:
  int32_t request_number = -1;
  bool done = false;
  bool valid = false;
  std::weak_ptr<rmt_answer_handler_t> answer_handler;

  rmt_request_handle_t () = default;
  // A copy would follow the same request; handles are moved or filled.
  rmt_request_handle_t (const rmt_request_handle_t &) = delete;
  rmt_request_handle_t &operator= (const rmt_request_handle_t &) = delete;
  rmt_request_handle_t (rmt_request_handle_t &&other) noexcept;
  rmt_request_handle_t &operator= (rmt_request_handle_t &&other) noexcept;
  // Does not release: the owner decides (see release).
  ~rmt_request_handle_t () = default;

  // Filled by the connection's send: number, handler, valid, not done. A
  // request the handle still follows is released first.
  void fill (int32_t number, const std::shared_ptr<rmt_answer_handler_t> &handler);
  // The answer handler still exists, the number is 0 or more, the handle is
  // valid and its answer has not been applied.
  bool usable () const;

  // Forgets the request; an answer not yet taken will be dropped.
  void release ();
  // Whether the answer has arrived; it is neither taken nor applied.
  // RMT_ERROR_WRONG_REQUEST (11) for an empty handle or one whose handler
  // is gone; a done handle reports false.
  rmt_error_t test (bool &arrived);
  // wait_any over this handle alone. timeout_ms -1: no limit.
  rmt_error_t wait (int32_t timeout_ms);

  // Waits for the first of the requests to be answered, applies that answer
  // and gives its position in `index`. RMT_ERROR_INVALID_SIZE (12) for
  // count 0 or less; RMT_ERROR_WRONG_REQUEST (11), before any waiting, when
  // a handle is not usable or belongs to another connection than the first;
  // RMT_ERROR_WAIT_TIMEOUT (100) when the time-out passes first (the
  // requests stay pending).
  static rmt_error_t wait_any (rmt_request_handle_t *handles[], int32_t count, int32_t &index, int32_t timeout_ms);
  // Waits for every request in turn without time-out and applies each
  // answer; results[i] (when given) receives request i's outcome (11 for a
  // handle that is not usable). The first failure in order is the result.
  static rmt_error_t wait_all (rmt_request_handle_t *handles[], int32_t count, rmt_error_t results[]);

private:
  // Takes one answer out of the handler and applies it.
  rmt_error_t take_and_apply (rmt_answer_handler_t &handler, int32_t timeout_ms);
};
