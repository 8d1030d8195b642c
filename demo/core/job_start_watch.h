#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include "Orvapi.h"

// Waits for a launched job to start without blocking the GUI thread: every
// 200 ms it asks (without traffic) whether the job has started or ended and
// whether the manager is still connected. At the first started tick it
// checks the job's compatibility and hands the job to `ready`; a job that
// ends first, a lost connection, a job that has not started within
// timeout_ms (100 RMT_ERROR_WAIT_TIMEOUT, the text naming the time) or a
// refused compatibility check go to `failed` with the context and the error
// (the job stopped when it runs), which takes the job over. Exactly one of
// the two is called, once; the watch then deletes itself. Destroyed earlier
// (its parent goes), it stops a started job and hands it to job_reaper_t.
// GUI thread.
class job_start_watch_t : public QObject
{
  Q_OBJECT

public:
  using ready_t = std::function<void (Orvapi_job_t *job)>;
  using failed_t = std::function<void (const QString &context, const Orvapi_error_t &error, Orvapi_job_t *job)>;

  // What a tick does with what it sees.
  enum class step_t
  {
    wait,
    check_compatibility,
    ended_before_start,
    connection_lost,
    timed_out,
  };
  // overdue: the time for the start has passed.
  static step_t next_step (bool connected, bool started, bool ended, bool overdue);

  static constexpr int default_timeout_ms = 60000;

  job_start_watch_t (Orvapi_manager_t *manager, Orvapi_job_t *job, ready_t ready, failed_t failed, QObject *parent,
                     int timeout_ms = default_timeout_ms, int interval_ms = 200);
  ~job_start_watch_t () override;

  // One look at the job, as the timer takes it.
  void tick ();

private:
  void finish ();

  Orvapi_manager_t *manager;
  Orvapi_job_t *job;
  ready_t ready;
  failed_t failed;
  int timeout_ms;
  QDeadlineTimer deadline;
  QTimer timer;
};
