#pragma once

#include <QObject>
#include <QTimer>

#include <vector>

#include "Orvapi.h"

// Frees the job objects of closed job windows once their jobs have ended,
// so that closing a window never waits for the job's process
// (Orvapi::orvn_free_job blocks until a started job has ended). A window
// stops its job and hands it over; a 200 ms timer frees every job that has
// ended, never started, or whose connection went (those free at once).
// Jobs hold their manager's client: free_all must run before the manager
// is freed (it blocks until each remaining job has ended). One reaper per
// process, made on first use as a child of the application and destroyed
// with it (freeing what is left). GUI thread.
class job_reaper_t : public QObject
{
  Q_OBJECT

public:
  static job_reaper_t &instance ();

  // Takes ownership of a stopped job (null is ignored).
  void hand_over (Orvapi_job_t *job);
  // Frees every job that can be freed without waiting.
  void collect ();
  // Frees every job left, waiting for each to end.
  void free_all ();
  int pending () const { return static_cast<int> (jobs.size ()); }

  ~job_reaper_t () override;

private:
  explicit job_reaper_t (QObject *parent);

  std::vector<Orvapi_job_t *> jobs;
  QTimer timer;
};
