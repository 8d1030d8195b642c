#pragma once

#include <QString>

#include "Orvapi.h"

class QWidget;

// Where the main window hands its jobs. GUI thread.

// Shows a started, compatible job in a job window, which owns it from then on.
void show_job_window (Orvapi_job_t *job, const QString &model_path, const QString &std_out, const QString &std_err);

// The open job window whose job runs on the model file (same_model_file),
// or null.
QWidget *job_window_of_model (const QString &model_path);

// Takes over a job that is not shown (stopped by the caller when it ran) and
// frees it once it has ended, without blocking.
void release_job (Orvapi_job_t *job);

// Frees every job taken over or shown, waiting for each to end; called
// before the manager is freed.
void release_all_jobs ();

// Closes every job window as its own close does (the job stopped and handed
// to the reaper) and destroys it at once; a window that refuses the close
// stays.
void close_all_job_windows ();

// Whether a job window shows its job paused with its wells loaded.
bool shown_job_is_paused_with_wells ();

// Drives the shown job for a picture: once it is paused with its wells, runs
// it on to the date its window offers (the next report date); true once it
// is paused again there.
bool shown_job_ran_to_next_report ();

// Selects every well of the shown job windows, so that their tables show
// them all.
void select_all_shown_wells ();
