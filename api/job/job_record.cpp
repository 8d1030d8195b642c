#include "api/job/job_record.h"

job_record_p job_records_t::record_of (int32_t job, rmt_job_tracker_t &jobs)
{
  rmt_job_tracker_t::life_p life = jobs.hold_life (job);
  std::lock_guard<std::mutex> hold (lock);
  // Entries of records that have gone are dropped on the way, so that the
  // map holds no more than the jobs that have objects, plus one.
  for (auto entry = records.begin (); entry != records.end ();)
    if (entry->second.expired () && entry->first != job)
      entry = records.erase (entry);
    else
      ++entry;
  job_record_p record = records[job].lock ();
  if (!record || record->life.get () != life.get ())
    {
      record = std::make_shared<job_record_t> ();
      record->life = std::move (life);
      records[job] = record;
    }
  return record;
}
