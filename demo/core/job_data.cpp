/*
 * Fills and reads a job_data_t. Dates hold a placeholder until fetched; load_set_up chains the
 * job's and the requester's calls up to the first failure; load_pause_dates refreshes the two
 * dates that change at each pause; take_well_states copies the well table's last refresh. The
 * requester overload wraps the raw requester in an adapter that lives only for that one load.
 */
#include "core/job_data.h"

#include "core/checked_count.h"
#include "core/requester_access.h"
#include "core/well_table_model.h"

namespace
{
// year 0, month 13, day 0: not a date, shown nowhere until fetched.
Orvapi_time_moment_t placeholder_moment ()
{
  Orvapi_time_moment_t moment;
  moment.set_year (0);
  moment.set_month (static_cast<Orvapi_month_t> (13));
  moment.set_day (0);
  return moment;
}

// The entry cast to T, or fallback for a negative index or one at or past the end: index 5 with 3
// wells gives fallback.
template <class T>
T entry_or (const std::vector<int> &values, int index, T fallback)
{
  return index >= 0 && index < static_cast<int> (values.size ()) ? static_cast<T> (values[std::size_t (index)])
                                                                 : fallback;
}
} // namespace

job_data_t::job_data_t ()
  : start_date (placeholder_moment ()), end_date (placeholder_moment ()), current_date (placeholder_moment ()),
    next_report_date (placeholder_moment ())
{
}

Orvapi_error_t job_data_t::load_set_up (job_access_t *job, Orvapi_well_data_requester_t *wells)
{
  const std::unique_ptr<well_data_access_t> access = make_requester_access (wells);
  return load_set_up (job, access.get ());
}

Orvapi_error_t job_data_t::load_set_up (job_access_t *job, well_data_access_t *wells)
{
  int count = 0;
  // Each call runs only after the previous one succeeded; steps and dates go straight into
  // members, so those fetched before a failure stay.
  Orvapi_error_t error = job->total_steps (&total_steps);
  if (error.ok ())
    error = job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__START_DATE, &start_date);
  if (error.ok ())
    error = job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__END_DATE, &end_date);
  if (error.ok ())
    error = wells->get_well_count (&count);
  // Checked before the count sizes anything, so an out-of-range count allocates nothing.
  if (error.ok ())
    error = check_count ("wells", count, max_well_count);
  if (!error.ok ())
    return error;
  // Names are read into a local vector and moved in only on success, so a failed read keeps the
  // previous well_count and names.
  std::vector<Orvapi_string> names (static_cast<std::size_t> (count));
  error = wells->get_well_names (names.data ());
  if (!error.ok ())
    return error;
  well_count = count;
  well_names = std::move (names);
  // One INVALID entry per name until take_well_states fills them.
  well_statuses.assign (well_names.size (), ORVN_WELL_STATUS__INVALID);
  well_injector_phases.assign (well_names.size (), ORVN_API_PHASE__INVALID);
  return error;
}

Orvapi_error_t job_data_t::load_pause_dates (job_access_t *job)
{
  Orvapi_error_t error = job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__CURRENT_SIM_DATE, &current_date);
  if (error.ok ())
    error = job->get_time_moment (ORVN_API_TIME_MOMENT_REQUEST_TYPE__NEXT_REPORT_DATE, &next_report_date);
  return error;
}

void job_data_t::take_well_states (const well_table_model &table)
{
  table.copy_statuses_and_phases (&well_statuses, &well_injector_phases);
}

Orvapi_well_status_t job_data_t::well_status (int well) const
{
  return entry_or (well_statuses, well, ORVN_WELL_STATUS__INVALID);
}

Orvapi_phase_t job_data_t::well_injector_phase (int well) const
{
  return entry_or (well_injector_phases, well, ORVN_API_PHASE__INVALID);
}
