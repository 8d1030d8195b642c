#pragma once

#include <memory>

#include "Orvapi.h"

// The Orvapi_job_t calls that follow and drive a job, behind one interface:
// an adapter forwards each to the job (blocking, no request object); tests
// put a hand-made job behind it. Results as those of the job object. Used
// from the GUI thread only.
class job_access_t
{
public:
  virtual ~job_access_t () = default;

  virtual int is_job_started () = 0;
  virtual int is_job_ended () = 0;
  virtual Orvapi_error_t state (Orvapi_job_state_t *state) = 0;
  virtual Orvapi_error_t current_step (int *step) = 0;
  virtual Orvapi_error_t total_steps (int *steps) = 0;
  virtual Orvapi_error_t get_time_moment (Orvapi_time_moment_request_type_t which, Orvapi_time_moment_t *moment) = 0;
  virtual Orvapi_error_t run (const Orvapi_time_moment_t &date) = 0;
  virtual Orvapi_error_t stop () = 0;
};

// job: not owned, outlives the adapter.
std::unique_ptr<job_access_t> make_job_access (Orvapi_job_t *job);
