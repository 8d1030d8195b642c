/*
 * Keeps a process-wide list of the job windows shown, held through QPointer so that a deleted
 * window leaves a null entry rather than a dangling one. show_job_window appends to the list. The
 * other functions scan it to find, close, delete or drive windows. Jobs that are never shown go
 * straight to the job_reaper_t singleton. release_all_jobs deletes the remaining windows first, so
 * that each hands its job over before the reaper frees them all.
 */
#include "app/job_handoff.h"

#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>

#include "core/job_reaper.h"
#include "core/open_workflow.h"
#include "core/well_table_model.h"
#include "gui/job_window.h"

namespace
{
// The job windows shown so far (null once closed).
QList<QPointer<job_window>> &shown_windows ()
{
  // This function-local static is built on first use. Entries are only removed in
  // release_all_jobs, so closed windows stay as null entries.
  static QList<QPointer<job_window>> windows;
  return windows;
}
} // namespace

void show_job_window (Orvapi_job_t *job, const QString &model_path, const QString &std_out, const QString &std_err)
{
  auto *window = new job_window (job, model_path, std_out, std_err);
  // A window whose setup failed is still tracked, but it is never shown.
  shown_windows ().append (window);
  if (!window->has_failed ())
    window->show ();
}

QWidget *job_window_of_model (const QString &model_path)
{
  // A match must be non-null, visible and not failed, so a hidden or failed window never counts as
  // holding the model.
  for (const QPointer<job_window> &window : shown_windows ())
    if (!window.isNull () && window->isVisible () && !window->has_failed ()
        && same_model_file (window->model_file (), model_path))
      return window.data ();
  return nullptr;
}

void release_job (Orvapi_job_t *job)
{
  job_reaper_t::instance ().hand_over (job);
}

void release_all_jobs ()
{
  // A window still open holds its job: it goes first, handing the job over.
  for (const QPointer<job_window> &window : shown_windows ())
    delete window.data ();
  // Every entry is null or deleted by now, and delete on a null pointer does nothing.
  shown_windows ().clear ();
  job_reaper_t::instance ().free_all ();
}

void close_all_job_windows ()
{
  // A window whose close () returns false is kept; a deleted one stays in the list as a null
  // entry.
  for (const QPointer<job_window> &window : shown_windows ())
    if (!window.isNull () && window->close ())
      delete window.data ();
}

bool shown_job_is_paused_with_wells ()
{
  for (const QPointer<job_window> &window : shown_windows ())
    if (!window.isNull () && window->is_set_up () && window->is_paused () && window->table_model () != nullptr
        && window->table_model ()->well_count > 0)
      return true;
  return false;
}

bool shown_job_ran_to_next_report ()
{
  for (const QPointer<job_window> &window : shown_windows ())
    {
      if (window.isNull () || !window->isVisible () || !window->is_set_up () || !window->is_paused ())
        continue;
      // Two pauses in the log mean that the job has paused again after being run on.
      if (window->log_text ().count ("Task paused") >= 2)
        return true;
      // At its first pause the window offers the next report date to run to.
      if (!window->property ("ran_on").toBool ())
        if (auto *run = window->findChild<QToolButton *> ("calculateStepToolButton"))
          {
            // The property is set before the click, so repeated polls click each window's button
            // only once.
            window->setProperty ("ran_on", true);
            run->click ();
          }
    }
  return false;
}

void select_all_shown_wells ()
{
  for (const QPointer<job_window> &window : shown_windows ())
    if (!window.isNull ())
      if (auto *tree = window->findChild<QTreeView *> ("wellsTreeView"))
        tree->selectAll ();
}
