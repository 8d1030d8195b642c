#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

#include "Orvapi.h"

// Frees the job objects of closed job windows once their jobs have ended,
// so that closing a window never waits for the job's process
// (Orvapi::orvn_free_job blocks until a started job has ended). A window
// stops its job and hands it over; a 200 ms timer frees every job that has
// ended, or whose connection went (those free at once).
//
// A job handed over before it has started (its start was given up) is
// stopped at once with a request: the library keeps that stop until the
// job registers, so the call never waits for it. Should the job start
// within unstarted_watch_ms, it takes the stop and is freed once it has
// ended; one that neither starts nor ends in that time is freed then, which
// takes the stop back and ends the job through the dispatcher.
//
// Jobs hold their manager's client: free_all must run before the manager
// is freed (it blocks until each remaining started job has ended, unless
// the manager has been disconnected). One reaper per process, made on first
// use as a child of the application and destroyed with it (freeing what is
// left). GUI thread.
class job_reaper_t : public QObject
{
  Q_OBJECT

public:
  static constexpr int default_unstarted_watch_ms = 600000;

  static job_reaper_t &instance ();

  // Takes ownership of a job (null is ignored); a started one must have
  // been stopped by the caller. model_path: the model file the job runs,
  // when known.
  void hand_over (Orvapi_job_t *job, const QString &model_path = QString ());
  // Whether a job handed over with that model file (same_model_file) is
  // still held: it may still write the model's results.
  bool holds_job_of (const QString &model_path) const;
  // Frees every job that can be freed without waiting.
  void collect ();
  // Frees every job left, waiting for each started one to end.
  void free_all ();
  int pending () const { return static_cast<int> (jobs.size ()); }
  // For jobs handed over from now on.
  void set_unstarted_watch_ms (int milliseconds) { unstarted_watch_ms = milliseconds; }

  ~job_reaper_t () override;

private:
  explicit job_reaper_t (QObject *parent);

  struct entry_t
  {
    Orvapi_job_t *job;
    // Handed over before it started: stopped when it starts, given up at
    // the deadline.
    bool awaiting_start;
    QDeadlineTimer deadline;
    // The stop asked of a job handed over before it started; it goes
    // before the job is freed.
    std::unique_ptr<Orvapi_request_t> stop;
    QString model_path;
  };
  // Frees the entry's job, its stop's request first.
  static void free_entry (entry_t &entry);
  // Whether the entry's job can be freed now; stops a watched job that has
  // started.
  static bool freeable (entry_t &entry);

  std::vector<entry_t> jobs;
  QTimer timer;
  int unstarted_watch_ms = default_unstarted_watch_ms;
};
