#pragma once

#include <vector>

#include "Orvapi.h"
#include "core/job_access.h"
#include "core/static_data_struct.h"
#include "core/well_data_access.h"

class well_table_model;

// The open job's data that its window shows, apart from the well table's
// values: the model's static data, the job's step count and key dates, and
// its wells (names; the statuses and injected phases of the table's last
// refresh). One per job window, which owns it and has it read at the job's
// first pause (static_data.load, then load_set_up) and at every pause
// (load_pause_dates, take_well_states); the static-data dialog, the well
// dialogs and the views read it through const references.
//
// Each load makes its calls in the order given, stops at the first failure
// and returns it; what was stored before the failure stays. Counts from the
// job are checked before anything is sized (checked_count.h). A date not yet
// fetched is a placeholder (year 0, month 13, day 0) that is_valid refuses.
// Not thread-safe; GUI thread.
class job_data_t
{
public:
  job_data_t ();

  job_data_t (const job_data_t &) = delete;
  job_data_t &operator= (const job_data_t &) = delete;

  // At the first pause: total steps, start date, end date, then the well
  // count and the well names. The wells' statuses and phases start as
  // ORVN_WELL_STATUS__INVALID and ORVN_API_PHASE__INVALID.
  Orvapi_error_t load_set_up (job_access_t *job, well_data_access_t *wells);
  // The same through an adapter over the job's requester.
  Orvapi_error_t load_set_up (job_access_t *job, Orvapi_well_data_requester_t *wells);
  // At every pause: the current simulation date, then the next report date.
  Orvapi_error_t load_pause_dates (job_access_t *job);
  // The statuses and injected phases of the well table's last refresh.
  void take_well_states (const well_table_model &table);

  // A well's status and injected phase; INVALID for an index outside them.
  Orvapi_well_status_t well_status (int well) const;
  Orvapi_phase_t well_injector_phase (int well) const;

  // Loaded once, at the first pause.
  static_data_struct_t static_data;
  int total_steps = 0;
  Orvapi_time_moment_t start_date, end_date, current_date, next_report_date;
  int well_count = 0;
  // Index = well index.
  std::vector<Orvapi_string> well_names;
  std::vector<int> well_statuses;
  std::vector<int> well_injector_phases;
};
