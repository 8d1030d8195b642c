/*
 * Shared steps of the requesters: checking a count a job answered, asking the job blocking for its
 * number of hydrocarbon components, and copying answered names into the caller's array.
 */
#include "api/requesters/requester_call.h"

#include <string>

#include "api/iface/own_question.h"

#include "foundation/vocabulary/rmt_error_codes.h"

namespace requester_call
{

rmt_error_t check_answered_count (const char *what, int32_t count)
{
  // Zero passes, so an answer of no components is accepted.
  if (count >= 0)
    return rmt_error_t ();
  return rmt_error_t (RMT_ERROR_WRONG_ANSWER,
                      "the job answered a negative " + std::string (what) + ": " + std::to_string (count));
}

rmt_error_t ask_hydrocarbon_component_count (job_impl_t &job, iface_t &iface, int32_t &count)
{
  int32_t answered = 0;
  rmt_error_t result
    = own_question::ask_within ("number of hydrocarbon components", own_question::simulator_answer_ms,
                                [&] (rmt_request_handle_t *handle) {
                                  return iface.compos__get_number_of_hydrocarbon_components (&answered, nullptr,
                                                                                              handle);
                                });
  if (!result.ok ())
    return result;
  result = check_answered_count ("number of hydrocarbon components", answered);
  // learn runs only on a non-negative count, so a negative answer never reaches the job's record.
  if (result.ok ())
    result = job.record->hydrocarbon_components.learn ("number of hydrocarbon components", answered);
  // count gets the record's value, not `answered`, and stays untouched after any failure of the
  // ask, the check or learn.
  if (result.ok ())
    count = job.record->hydrocarbon_components.value ();
  return result;
}

}

namespace requester_call
{

void copy_names (const std::vector<orvn_string> &received, Orvapi_string *names)
{
  if (!names)
    return;
  // Nothing bounds i here: names must hold received.size () entries, which the callers check
  // first.
  for (size_t i = 0; i < received.size (); i++)
    rmt_assign_output (names[i], received[i]);
}

}
