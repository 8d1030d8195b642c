#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Orvapi.h"
#include "api/client/exported_error.h"
#include "api/iface/rmt_peer_interfaces.h"
#include "api/iface/rmt_request_arguments.h"
#include "api/job/job_impl.h"
#include "api/request/request_handle_access.h"
#include "foundation/vocabulary/rmt_error_codes.h"

// What the two requesters share: the road of one operation through their
// job, and the checks of the counts a job answers.

namespace requester_call
{

using iface_t = rmt_iface_to_job_for_external_client_t;
using handle_t = rmt_request_handle_t *;

// Runs send (job interface) with the job's client held (83 once the manager
// was freed), as the exported error.
template <class Send>
Orvapi_error_t through_job (job_impl_t &job, Send &&send)
{
  return to_exported_error (job.with_client ([&] (rmt_external_client_t &, iface_t &iface) { return send (iface); }));
}

// A count the job answered, checked before anything uses it as a length: a
// negative one is RMT_ERROR_WRONG_ANSWER (113) naming `what`.
rmt_error_t check_answered_count (const char *what, int32_t count);

// The answer step of a count: checks it (and, when `learned` is given,
// that it says what the job said first), writes it to the caller's output
// (when given) and keeps it (when `kept` is given). Runs in the thread that
// applies the answer; a kept value is shared with other waiting threads,
// hence atomic. A refused count writes and keeps nothing.
template <class Event>
typename Event::answer_callback_t checked_count (const char *what, int32_t Event::*answered, int *output,
                                                  std::atomic<int32_t> *kept = nullptr,
                                                  learned_count_t *learned = nullptr)
{
  return [what, answered, output, kept, learned] (Event &answer) {
    const int32_t count = answer.*answered;
    rmt_error_t checked = check_answered_count (what, count);
    if (checked.ok () && learned)
      checked = learned->learn (what, count);
    if (!checked.ok ())
      return checked;
    if (output)
      *output = count;
    if (kept)
      kept->store (count);
    return rmt_error_t ();
  };
}

// The number of hydrocarbon components, asked of the job blocking (also
// when the caller's operation has a request) and for at most
// own_question::simulator_answer_ms, for an operation that sizes the
// caller's array by it: the job's learned count, which the answer must
// match (97 otherwise: the array was sized by what the caller was given);
// the static-data requester's kept count is not touched. An error of the
// exchange (100 when no answer came in time), or 113 for a negative
// answer.
rmt_error_t ask_hydrocarbon_component_count (job_impl_t &job, iface_t &iface, int32_t &count);

}

namespace requester_call
{

// The answered names in order into the caller's array (nothing when it is
// null); the caller has checked their number against its array.
void copy_names (const std::vector<orvn_string> &received, Orvapi_string *names);

// The output of a names request: no array of its own (the answer step
// writes the names), but the capacity of the caller's array, the count kept
// when the call is made, so that a longer list is not even decoded.
inline rmt_out<Orvapi_string> names_output (int32_t capacity)
{
  return rmt_out<Orvapi_string> (nullptr, capacity);
}

// The answer step of a names request. The names answered (a list too long
// to be decoded counts with its announced length) must be as many as the
// kept count at that moment, else RMT_ERROR_CUSTOM (118) with
// mismatch_text (received, expected); and no more than `capacity`, the
// kept count when the call was made, which the caller's array holds, else
// RMT_ERROR_ARRAY_LENGHT_MISMATCH (97). Nothing is written unless both hold.
template <class Event, class Mismatch>
typename Event::answer_callback_t checked_names (std::vector<orvn_string> Event::*answered,
                                                  const std::atomic<int32_t> &kept, int32_t capacity,
                                                  Orvapi_string *names, Mismatch mismatch_text)
{
  return [answered, &kept, capacity, names, mismatch_text] (Event &answer) {
    const uint64_t received = answer.answered_length (answered);
    const int32_t expected = kept.load ();
    if (received != static_cast<uint64_t> (expected))
      return rmt_error_t (RMT_ERROR_CUSTOM, mismatch_text (received, expected));
    if (received > static_cast<uint64_t> (capacity))
      return rmt_output_overflow_error (received, static_cast<size_t> (capacity));
    copy_names (answer.*answered, names);
    return rmt_error_t ();
  };
}

}
