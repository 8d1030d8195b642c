#pragma once

// The well control dialog against a stand-in job: what a client reads of a
// well's controls (all of them, whatever the well's status), and a job
// paused at its start with its static data loaded.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>

#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

#include "core/static_data_struct.h"
#include "gui/well_limits_dialog.h"
#include "modal_watcher.h"
#include "stand_in_job.h"
#include "well_dialog_edits.h"

// Everything the well control dialog can change, read through the requester.
struct well_snapshot_t
{
  // -1 marks a field snapshot has not read yet; snapshot overwrites every field.
  int status = -1, producer_target = -1, injector_target = -1, phase = -1;
  std::vector<bool> producer_enabled, injector_enabled, thermal_set;
  std::vector<double> producer_values, injector_values, thermal_values;
  double efficiency = -1;

  // Compares all eleven fields, doubles included, with no tolerance, so a value that comes back
  // rounded counts as a change.
  bool operator== (const well_snapshot_t &o) const
  {
    return std::tie (status, producer_target, injector_target, phase, producer_enabled, injector_enabled, thermal_set,
                     producer_values, injector_values, thermal_values, efficiency)
           == std::tie (o.status, o.producer_target, o.injector_target, o.phase, o.producer_enabled, o.injector_enabled,
                        o.thermal_set, o.producer_values, o.injector_values, o.thermal_values, o.efficiency);
  }
};

// Yields 0 to count-1 cast to Kind, so passing an __INVALID enumerator lists each kind below it.
template <class Kind>
inline std::vector<Kind> all_kinds (int count)
{
  std::vector<Kind> kinds;
  for (int k = 0; k < count; ++k)
    kinds.push_back (static_cast<Kind> (k));
  return kinds;
}

inline well_snapshot_t snapshot (Orvapi_well_data_requester_t *r, int well)
{
  well_snapshot_t s;
  Orvapi_well_status_t status;
  Orvapi_producer_limit_t producer_target;
  Orvapi_injector_limit_t injector_target;
  Orvapi_phase_t phase;
  const auto producer = all_kinds<Orvapi_producer_limit_t> (ORVN_API_PRODUCER_LIMIT__INVALID);
  const auto injector = all_kinds<Orvapi_injector_limit_t> (ORVN_API_INJECTOR_LIMIT__INVALID);
  const auto thermal = all_kinds<Orvapi_thermal_injection_parameter_t> (ORVN_API_THERMAL_INJECTION_PARAMETER__INVALID);
  // One buffer serves all three flag reads, so each kind count must be at most 16.
  bool flags[16] = {};
  // Sized first, so each call writes one value per kind for the single well.
  s.producer_values.resize (producer.size ());
  s.injector_values.resize (injector.size ());
  s.thermal_values.resize (thermal.size ());
  // All eight reads run before any is checked; a failed read is reported with its description, and
  // the snapshot is still returned.
  const Orvapi_error_t errors[] = {
    r->get_well_statuses (&well, 1, &status),
    r->get_producer_targets (&well, 1, &producer_target),
    r->get_injector_targets (&well, 1, &injector_target),
    r->get_injector_phases (&well, 1, &phase),
    r->get_producer_limit_values (&well, 1, producer.data (), int (producer.size ()), s.producer_values.data ()),
    r->get_injector_limit_values (&well, 1, injector.data (), int (injector.size ()), s.injector_values.data ()),
    r->get_injector_thermal_parameter_values (&well, 1, thermal.data (), int (thermal.size ()),
                                              s.thermal_values.data ()),
    r->get_well_efficiency_factors (&well, 1, &s.efficiency),
  };
  for (const Orvapi_error_t &error : errors)
    EXPECT_TRUE (error.ok ()) << error.description ();
  s.status = status;
  s.producer_target = producer_target;
  s.injector_target = injector_target;
  s.phase = phase;
  // Each assign copies only this call's count of flags before the next call reuses the buffer.
  EXPECT_TRUE (r->get_producer_enabled_limits (&well, 1, producer.data (), int (producer.size ()), flags).ok ());
  s.producer_enabled.assign (flags, flags + producer.size ());
  EXPECT_TRUE (r->get_injector_enabled_limits (&well, 1, injector.data (), int (injector.size ()), flags).ok ());
  s.injector_enabled.assign (flags, flags + injector.size ());
  EXPECT_TRUE (r->get_injector_set_thermal_parameters (&well, 1, thermal.data (), int (thermal.size ()), flags).ok ());
  s.thermal_set.assign (flags, flags + thermal.size ());
  return s;
}

inline void PrintTo (const well_snapshot_t &s, std::ostream *out)
{
  // Seventeen digits, so doubles that differ only in their last bit also print differently.
  out->precision (17);
  *out << "status " << s.status << " targets " << s.producer_target << "/" << s.injector_target << " phase " << s.phase
       << " efficiency " << s.efficiency << " producer";
  // Each entry is the kind index, + when enabled or set and - otherwise, then the value: " 2+500".
  for (std::size_t k = 0; k < s.producer_values.size (); ++k)
    *out << " " << k << (s.producer_enabled[k] ? "+" : "-") << s.producer_values[k];
  *out << " injector";
  for (std::size_t k = 0; k < s.injector_values.size (); ++k)
    *out << " " << k << (s.injector_enabled[k] ? "+" : "-") << s.injector_values[k];
  *out << " thermal";
  for (std::size_t k = 0; k < s.thermal_values.size (); ++k)
    *out << " " << k << (s.thermal_set[k] ? "+" : "-") << s.thermal_values[k];
}

// Clicks Ok; the dialog's result.
inline int click_ok (well_limits_dialog &dialog)
{
  // The result is read straight after the click, so a refused Ok that keeps the dialog open still
  // returns the result it had before.
  dialog_widget<QDialogButtonBox> (dialog, "buttonBox")->button (QDialogButtonBox::Ok)->click ();
  return dialog.result ();
}

// A stand-in job paused at its start with its static data loaded, for well
// control dialogs.
struct controls_fixture
{
  // The job is built from the model and its edits before the body runs. loaded needs both a ready
  // job and a successful static data load.
  explicit controls_fixture (const char *model, const std::vector<model_edit_t> &edits = {}) : job (model, {}, edits)
  {
    loaded = job.ready () && static_data.load (job.static_requester ()).ok ();
    if (loaded)
      requester = job.well_requester ();
  }

  // The control dialog of one well (not yet shown).
  std::unique_ptr<well_limits_dialog> open (int well, const char *name)
  {
    // Each call builds a new dialog on the same requester and static data.
    return std::make_unique<well_limits_dialog> (requester, static_data.math_model_type, well, name, static_data);
  }

  stand_in_job job;
  modal_watcher watcher;
  static_data_struct_t static_data;
  // Stays null unless loaded is true.
  Orvapi_well_data_requester_t *requester = nullptr;
  bool loaded = false;
};
