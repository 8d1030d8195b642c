#pragma once

#include <atomic>
#include <cstdint>

#include "Orvapi.h"

class job_impl_t;

// The hidden record of a job's static-data requester: the job it asks
// through (whose record holds the job interface and the client reference),
// and the counts of the last applied count answers. The component counts
// are those the component names are checked against; all four size the
// caller's arrays of the data they count (an answer longer than that fails
// with 97 and writes nothing past the array). Until a count is answered the
// water count is 1 and the others 0.
//
// Made and freed with its job. The counts are atomic: answers are applied
// in whichever thread waits for them, and several may wait at once.
class static_data_requester_impl_t
{
public:
  job_impl_t *job = nullptr;
  std::atomic<int32_t> water_component_count {1};
  std::atomic<int32_t> hydrocarbon_component_count {0};
  std::atomic<int32_t> pvt_region_count {0};
  std::atomic<int32_t> eos_region_count {0};

  static Orvapi_static_data_requester_t *create (job_impl_t *job);
  // Null is ignored.
  static void free (Orvapi_static_data_requester_t *requester);

  static static_data_requester_impl_t &of (Orvapi_static_data_requester_t &requester) { return *requester.impl; }
};
