#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "api/job/learned_count.h"
#include "protocol/connection/rmt_job_tracker.h"

// What a client keeps of one job for every job object of it: a program may
// hold several objects of one job (get_job_by_id twice, one per window), and
// what the job said or did holds for all of them.
//
//   - the life of the job id the record belongs to (rmt_job_tracker_t): the
//     record, and every object that shares it, belongs to the life its job
//     id had when the first object was made, never to a job that has the id
//     later; the life also answers whether the job runs, has ended, has
//     taken a stop, or has gone out of the client's sight, and why;
//   - the model's component counts as first answered through any object's
//     requesters (they size every array of components the library reads or
//     writes for a caller, so every object must check against the same);
//   - the job's API version once asked (it gates operations of later
//     versions).
//
// What a caller set or was given through one object stays with that object
// (the number of IPR points, the counts a requester last handed out).
//
// Thread safety: every field is atomic or constant; answers are applied in
// whichever thread waits for them.
struct job_record_t
{
  learned_count_t water_components;
  learned_count_t hydrocarbon_components;
  // major << 32 | minor, once api_version_known.
  std::atomic<int64_t> api_version {0};
  std::atomic<bool> api_version_known {false};
  // Set when made, then constant; never null.
  rmt_job_tracker_t::life_p life;
};

using job_record_p = std::shared_ptr<job_record_t>;

// The job records of one client, by job id. A record lives while a job
// object refers to it: the first object of a life makes it, the last one to
// go frees it, and an object made afterwards starts afresh; so does an
// object made once the id names another life (the living record's is over),
// whatever objects of the old life still live.
//
// Thread safety: record_of may be called from any thread.
class job_records_t
{
public:
  // The record every living object of the life `job` has now shares (as
  // `jobs` tells); a new one when none lives.
  job_record_p record_of (int32_t job, rmt_job_tracker_t &jobs);

private:
  std::mutex lock;
  std::map<int32_t, std::weak_ptr<job_record_t>> records;
};
