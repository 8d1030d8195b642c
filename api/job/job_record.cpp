#include "api/job/job_record.h"

job_record_p job_records_t::record_of (int32_t job, rmt_job_tracker_t &jobs)
{
  // Taken first: a life that ends while the record is made ends for it too.
  const rmt_job_tracker_t::mark_t now = jobs.mark ();
  std::lock_guard<std::mutex> hold (lock);
  // Entries of records that have gone are dropped on the way, so that the
  // map holds no more than the jobs that have objects, plus one.
  for (auto entry = records.begin (); entry != records.end ();)
    if (entry->second.expired () && entry->first != job)
      entry = records.erase (entry);
    else
      ++entry;
  job_record_p record = records[job].lock ();
  if (!record || jobs.is_life_over (job, record->life_since))
    {
      record = std::make_shared<job_record_t> ();
      record->life_since = now;
      records[job] = record;
    }
  return record;
}

void job_records_t::forget_all ()
{
  std::lock_guard<std::mutex> hold (lock);
  records.clear ();
}
