#pragma once

#include <cstdint>
#include <memory>

#include "Orvapi.h"

class job_impl_t;

// The hidden record of a job's well-data requester: the job it asks through
// (whose record holds the job interface and the client reference), the
// number of IPR points last set, the job's API version once asked, and the
// well count of the last applied count answer, against which the well names
// are checked. Made and freed with its job.
class well_data_requester_impl_t
{
public:
  job_impl_t *job = nullptr;
  int32_t ipr_point_count = 10;
  std::unique_ptr<Orvapi_version_t> job_api_version;
  int32_t well_count = 0;

  static Orvapi_well_data_requester_t *create (job_impl_t *job);
  // Null is ignored.
  static void free (Orvapi_well_data_requester_t *requester);

  static well_data_requester_impl_t &of (Orvapi_well_data_requester_t &requester) { return *requester.impl; }
};
