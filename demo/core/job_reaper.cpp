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
  jobs.push_back (job);
  collect ();
}

void job_reaper_t::collect ()
{
  const auto freeable = [] (Orvapi_job_t *job) { return job->is_job_ended () || !job->is_job_started (); };
  std::vector<Orvapi_job_t *> left;
  for (Orvapi_job_t *job : jobs)
    if (freeable (job))
      Orvapi::orvn_free_job (job);
    else
      left.push_back (job);
  jobs = std::move (left);
  if (jobs.empty ())
    timer.stop ();
  else if (!timer.isActive ())
    timer.start ();
}

void job_reaper_t::free_all ()
{
  timer.stop ();
  std::vector<Orvapi_job_t *> left;
  left.swap (jobs);
  for (Orvapi_job_t *job : left)
    Orvapi::orvn_free_job (job);
}
