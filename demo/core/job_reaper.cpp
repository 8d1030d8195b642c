#include "core/job_reaper.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

job_reaper_t &job_reaper_t::instance ()
{
  static QPointer<job_reaper_t> reaper;
  if (reaper.isNull ())
    reaper = new job_reaper_t (QCoreApplication::instance ());
  return *reaper;
}

job_reaper_t::job_reaper_t (QObject *parent) : QObject (parent)
{
  timer.setInterval (200);
  connect (&timer, &QTimer::timeout, this, &job_reaper_t::collect);
}

job_reaper_t::~job_reaper_t ()
{
  free_all ();
}

void job_reaper_t::hand_over (Orvapi_job_t *job)
{
  if (job == nullptr)
    return;
  const bool awaiting_start = !job->is_job_started () && !job->is_job_ended ();
  jobs.push_back ({job, awaiting_start, QDeadlineTimer (awaiting_start ? unstarted_watch_ms : 0)});
  collect ();
}

bool job_reaper_t::freeable (entry_t &entry)
{
  Orvapi_job_t *job = entry.job;
  if (job->is_job_ended ())
    return true;
  if (!entry.awaiting_start)
    return !job->is_job_started ();
  if (job->is_job_started ())
    {
      // It registered after all: it must not run on unseen.
      entry.awaiting_start = false;
      (void) job->stop ();
      return false;
    }
  return entry.deadline.hasExpired ();
}

void job_reaper_t::collect ()
{
  std::vector<entry_t> left;
  for (entry_t &entry : jobs)
    if (freeable (entry))
      Orvapi::orvn_free_job (entry.job);
    else
      left.push_back (entry);
  jobs = std::move (left);
  if (jobs.empty ())
    timer.stop ();
  else if (!timer.isActive ())
    timer.start ();
}

void job_reaper_t::free_all ()
{
  timer.stop ();
  std::vector<entry_t> left;
  left.swap (jobs);
  for (const entry_t &entry : left)
    Orvapi::orvn_free_job (entry.job);
}
