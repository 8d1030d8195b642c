#pragma once

#include <cstdint>

#include "Orvapi.h"

class job_impl_t;

// The hidden record of a job's static-data requester: the job it asks
// through (whose record holds the job interface and the client reference),
// and the component counts of the last applied count answers, against which
// the component names are checked. Made and freed with its job.
class static_data_requester_impl_t
{
public:
  job_impl_t *job = nullptr;
  int32_t water_component_count = 1;
  int32_t hydrocarbon_component_count = 0;

  static Orvapi_static_data_requester_t *create (job_impl_t *job);
  // Null is ignored.
  static void free (Orvapi_static_data_requester_t *requester);

  static static_data_requester_impl_t &of (Orvapi_static_data_requester_t &requester) { return *requester.impl; }
};
