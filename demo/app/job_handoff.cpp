#include "app/job_handoff.h"

#include <QDebug>

// Until the job window is part of the program, a shown job is only logged
// and released.
void show_job_window (Orvapi_job_t *job, const QString &model_path, const QString &, const QString &)
{
  qInfo () << "job started on" << model_path;
  (void) job->stop ();
  release_job (job);
}

void release_job (Orvapi_job_t *job)
{
  Orvapi::orvn_free_job (job);
}

void release_all_jobs () {}

bool shown_job_is_paused_with_wells ()
{
  return false;
}
