/*
 * Adapts an Orvapi_job_t to job_access_t: each override forwards one call to the job and returns
 * its result unchanged, so tests can substitute another job_access_t. The adapter holds the job
 * without owning it.
 */
#include "core/job_access.h"

namespace
{
class job_object_access_t final : public job_access_t
{
public:
  explicit job_object_access_t (Orvapi_job_t *job_) : job (job_) {}

  int is_job_started () override { return job->is_job_started (); }
  int is_job_ended () override { return job->is_job_ended (); }
  Orvapi_error_t state (Orvapi_job_state_t *state) override { return job->state (state); }
  Orvapi_error_t current_step (int *step) override { return job->current_step (step); }
  Orvapi_error_t total_steps (int *steps) override { return job->total_steps (steps); }
  Orvapi_error_t get_time_moment (Orvapi_time_moment_request_type_t which, Orvapi_time_moment_t *moment) override
  {
    return job->get_time_moment (which, moment);
  }
  Orvapi_error_t run (const Orvapi_time_moment_t &date) override { return job->run (date); }
  Orvapi_error_t stop () override { return job->stop (); }

private:
  Orvapi_job_t *job;
};
} // namespace

std::unique_ptr<job_access_t> make_job_access (Orvapi_job_t *job)
{
  // Returns the adapter through its interface, so callers see only job_access_t.
  return std::make_unique<job_object_access_t> (job);
}
