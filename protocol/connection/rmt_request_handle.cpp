/*
 * Follows one request sent without waiting, through a weak link to the answer handler that stores
 * its answer. fill binds a number and a handler, and test only peeks. wait, wait_any and wait_all
 * each reach the handler's wait, which takes one answer out; apply_taken_answer then marks the
 * handle done and applies that answer in the calling thread. wait_all goes through take_and_apply
 * one handle at a time, with no limit. release tells the handler whether the request was still
 * pending, then empties the handle.
 */
#include "protocol/connection/rmt_request_handle.h"

#include <utility>
#include <vector>

#include "protocol/events/base_events.h"
#include "protocol/connection/rmt_answer_handler.h"
#include "foundation/vocabulary/rmt_error_codes.h"

namespace
{

// The outcome of a taken answer, applied in the calling thread. An error
// event that carries code 0 answers nothing: the call has no values, so it
// cannot succeed (113).
rmt_error_t apply_taken_answer (rmt_request_handle_t &handle, rmt_event_p answer)
{
  // done is set before applying, so even a failed apply leaves the handle unusable and its answer
  // is never applied twice.
  handle.done = true;
  if (answer->id != RMT_EVENT_ERROR)
    return answer->apply_answer ();
  // The static_cast relies on every event with id RMT_EVENT_ERROR being an rmt_event_error.
  const rmt_error_t &error = static_cast<const rmt_event_error &> (*answer).error;
  if (error.ok ())
    return rmt_error_t (RMT_ERROR_WRONG_ANSWER, "the peer answered with an error event that carries no error");
  return error;
}

} // namespace

rmt_request_handle_t::rmt_request_handle_t (rmt_request_handle_t &&other) noexcept
  : request_number (other.request_number), done (other.done), valid (other.valid),
    answer_handler (std::move (other.answer_handler))
{
  // The source ends empty (number -1, not valid, no handler), so a later release on it does
  // nothing and its waits return 11.
  other.request_number = -1;
  other.done = false;
  other.valid = false;
}

rmt_request_handle_t &rmt_request_handle_t::operator= (rmt_request_handle_t &&other) noexcept
{
  // Self-move is skipped: the reset of other.answer_handler below would otherwise drop this
  // handle's own handler.
  if (this != &other)
    {
      request_number = std::exchange (other.request_number, -1);
      done = std::exchange (other.done, false);
      valid = std::exchange (other.valid, false);
      answer_handler = std::move (other.answer_handler);
      other.answer_handler.reset ();
    }
  return *this;
}

void rmt_request_handle_t::fill (int32_t number, const std::shared_ptr<rmt_answer_handler_t> &handler)
{
  // An earlier exchange the caller forgets would hold its clone and answer
  // for the connection's life.
  release ();
  request_number = number;
  answer_handler = handler;
  valid = true;
  done = false;
}

bool rmt_request_handle_t::usable () const
{
  // expired() is checked without locking, so the handler can still vanish right after; wait_any
  // therefore locks and compares the pointers itself.
  return !answer_handler.expired () && request_number >= 0 && valid && !done;
}

void rmt_request_handle_t::release ()
{
  if (std::shared_ptr<rmt_answer_handler_t> handler = answer_handler.lock ())
    handler->release (request_number, request_number >= 0 && valid && !done);
  request_number = -1;
  done = false;
  valid = false;
  answer_handler.reset ();
}

rmt_error_t rmt_request_handle_t::test (bool &arrived)
{
  std::shared_ptr<rmt_answer_handler_t> handler = answer_handler.lock ();
  if (!handler || request_number < 0 || !valid)
    return rmt_error_t (RMT_ERROR_WRONG_REQUEST);
  // A done handle reports false without asking the handler, so an answer already applied never
  // counts as arrived again.
  arrived = !done && handler->has_answer (request_number);
  return rmt_error_t ();
}

rmt_error_t rmt_request_handle_t::wait (int32_t timeout_ms)
{
  // A one-element array lets wait reuse wait_any's checks and its apply; the index it fills is not
  // used.
  rmt_request_handle_t *self[] = {this};
  int32_t index = -1;
  return wait_any (self, 1, index, timeout_ms);
}

rmt_error_t rmt_request_handle_t::wait_any (rmt_request_handle_t *handles[], int32_t count, int32_t &index,
                                            int32_t timeout_ms)
{
  if (count <= 0)
    return rmt_error_t (RMT_ERROR_INVALID_SIZE);
  // The first handle's handler is the one waited on; since all numbers go to that one handler's
  // wait, every other handle must lock to the same pointer.
  std::shared_ptr<rmt_answer_handler_t> handler = handles[0] ? handles[0]->answer_handler.lock () : nullptr;
  if (!handler)
    return rmt_error_t (RMT_ERROR_WRONG_REQUEST);
  std::vector<int32_t> numbers;
  numbers.reserve (static_cast<size_t> (count));
  for (int32_t i = 0; i < count; ++i)
    {
      rmt_request_handle_t *handle = handles[i];
      if (!handle || !handle->usable () || handle->answer_handler.lock () != handler)
        return rmt_error_t (RMT_ERROR_WRONG_REQUEST);
      numbers.push_back (handle->request_number);
    }
  index = -1;
  rmt_event_p answer;
  rmt_error_t waited = handler->wait (numbers.data (), count, index, timeout_ms, answer);
  if (!waited.ok ())
    return waited;
  // Guards handles[index] below against a wait that reports success with no answer or with an
  // index outside the array.
  if (index < 0 || index >= count || !answer)
    return rmt_error_t (RMT_ERROR_WAIT_ERROR);
  return apply_taken_answer (*handles[index], std::move (answer));
}

rmt_error_t rmt_request_handle_t::take_and_apply (rmt_answer_handler_t &handler, int32_t timeout_ms)
{
  int32_t index = -1;
  rmt_event_p answer;
  // request_number is passed as a one-element array, so only index 0 can name this request.
  rmt_error_t waited = handler.wait (&request_number, 1, index, timeout_ms, answer);
  if (!waited.ok ())
    return waited;
  if (index != 0 || !answer)
    return rmt_error_t (RMT_ERROR_WAIT_ERROR);
  return apply_taken_answer (*this, std::move (answer));
}

rmt_error_t rmt_request_handle_t::wait_all (rmt_request_handle_t *handles[], int32_t count, rmt_error_t results[])
{
  rmt_error_t overall;
  for (int32_t i = 0; i < count; ++i)
    {
      rmt_request_handle_t *handle = handles[i];
      std::shared_ptr<rmt_answer_handler_t> handler = handle ? handle->answer_handler.lock () : nullptr;
      // Handles are waited on in order with no limit (-1); a null or unusable handle gives 11 and
      // the loop goes on to the next.
      rmt_error_t outcome = handler && handle->usable () ? handle->take_and_apply (*handler, -1)
                                                         : rmt_error_t (RMT_ERROR_WRONG_REQUEST);
      if (results)
        results[i] = outcome;
      // Only the first failure is kept: outcomes ok, 11, 113 give 11.
      if (overall.ok ())
        overall = std::move (outcome);
    }
  return overall;
}
