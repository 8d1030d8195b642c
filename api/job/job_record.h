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
//   - the model's component counts as first answered through any object's
//     requesters (they size every array of components the library reads or
//     writes for a caller, so every object must check against the same);
//   - that the job has taken a stop (every object's later operations then
//     give 33 and send nothing);
//   - the job's API version once asked (it gates operations of later
//     versions);
//   - the mark of the job tracker when the first object was made: the
//     record, and every object that shares it, belongs to the life that its
//     job id had then (rmt_job_tracker_t::is_life_over), never to a job that
//     has the id later.
//
// What a caller set or was given through one object stays with that object
// (the number of IPR points, the counts a requester last handed out).
//
// Thread safety: every field is atomic; answers are applied in whichever
// thread waits for them.
struct job_record_t
{
  learned_count_t water_components;
  learned_count_t hydrocarbon_components;
  std::atomic<bool> stop_taken {false};
  // major << 32 | minor, once api_version_known.
  std::atomic<int64_t> api_version {0};
  std::atomic<bool> api_version_known {false};
  // Set when made, then constant.
  rmt_job_tracker_t::mark_t life_since = 0;
};

using job_record_p = std::shared_ptr<job_record_t>;

// The job records of one client, by job id, for the dispatcher it is
// connected to (rmt_external_client_t::get_dispatcher_epoch). A record
// lives while a job object refers to it: the first object of a job makes
// it, the last one to go frees it, and an object made afterwards starts
// afresh; so does an object made once the life of the record's job is
// over, whatever objects of that life still live.
//
// Thread safety: record_of may be called from any thread.
class job_records_t
{
public:
  // The record every living object of `job` shares; a new one when none
  // lives, or when the life of the living one is over (as `jobs` tells).
  job_record_p record_of (int32_t job, rmt_job_tracker_t &jobs);
  // For another dispatcher, whose job ids name other jobs: later objects
  // get new records. Living objects keep theirs.
  void forget_all ();

private:
  std::mutex lock;
  std::map<int32_t, std::weak_ptr<job_record_t>> records;
};
