#pragma once

#include <atomic>
#include <cstdint>

#include "Orvapi.h"
#include "foundation/error_record.h"

class job_impl_t;

// The hidden record of a job's well-data requester: the job it asks through
// (whose record holds the job interface and the client reference), the
// number of IPR points last set (10 until then; it sizes the IPR arrays),
// and the well count of the last applied count answer, against which the
// well names are checked. The job's API version, once asked, is kept in the
// job's shared record.
//
// Made and freed with its job. The kept values are atomic: answers are
// applied in whichever thread waits for them, and several may wait at once.
class well_data_requester_impl_t
{
public:
  job_impl_t *job = nullptr;
  std::atomic<int32_t> ipr_point_count {10};
  std::atomic<int32_t> well_count {0};

  static Orvapi_well_data_requester_t *create (job_impl_t *job);
  // Null is ignored.
  static void free (Orvapi_well_data_requester_t *requester);

  static well_data_requester_impl_t &of (Orvapi_well_data_requester_t &requester) { return *requester.impl; }

  // The job's API version, asked blocking the first time (and again after a
  // failed ask), for at most own_question::simulator_answer_ms; the
  // exchange's error otherwise (100 when no answer came in time).
  rmt_error_t known_job_api_version (Orvapi_version_t &version);
};
