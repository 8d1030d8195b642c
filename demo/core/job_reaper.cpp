#include "core/job_reaper.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "core/open_workflow.h"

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

void job_reaper_t::hand_over (Orvapi_job_t *job, const QString &model_path)
{
  if (job == nullptr)
    return;
  const bool awaiting_start = !job->is_job_started () && !job->is_job_ended ();
  entry_t entry {job, awaiting_start, QDeadlineTimer (awaiting_start ? unstarted_watch_ms : 0), nullptr, model_path};
  if (awaiting_start)
    {
      // Kept by the library until the job registers: this does not wait.
      entry.stop = std::make_unique<Orvapi_request_t> ();
      if (!job->stop (entry.stop.get ()).ok ())
        entry.stop.reset ();
    }
  jobs.push_back (std::move (entry));
  collect ();
}

bool job_reaper_t::holds_job_of (const QString &model_path) const
{
  return std::any_of (jobs.begin (), jobs.end (), [&] (const entry_t &entry) {
    return !entry.model_path.isEmpty () && same_model_file (entry.model_path, model_path);
  });
}

namespace
{
// Whether a stop asked with a request has been refused (its answer
// applied); false while it is on its way.
bool stop_refused (Orvapi_request_t &stop)
{
  int answered = 0;
  return stop.test (answered).ok () && answered != 0 && !stop.wait ().ok ();
}
} // namespace

bool job_reaper_t::freeable (entry_t &entry)
{
  Orvapi_job_t *job = entry.job;
  if (job->is_job_ended ())
    return true;
  if (!entry.awaiting_start)
    {
      // A job that refused the stop it took on registering is asked again.
      if (entry.stop && stop_refused (*entry.stop))
        {
          entry.stop.reset ();
          (void) job->stop ();
        }
      return !job->is_job_started ();
    }
  if (job->is_job_started ())
    {
      // It registered after all: it must not run on unseen. Its stop went
      // with its registration, unless none could be kept for it.
      entry.awaiting_start = false;
      if (!entry.stop)
        (void) job->stop ();
      return false;
    }
  return entry.deadline.hasExpired ();
}

void job_reaper_t::free_entry (entry_t &entry)
{
  entry.stop.reset ();
  Orvapi::orvn_free_job (entry.job);
}

void job_reaper_t::collect ()
{
  std::vector<entry_t> left;
  for (entry_t &entry : jobs)
    if (freeable (entry))
      free_entry (entry);
    else
      left.push_back (std::move (entry));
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
  for (entry_t &entry : left)
    free_entry (entry);
}
