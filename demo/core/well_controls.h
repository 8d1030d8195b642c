#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include "Orvapi.h"
#include "core/combo_entry.h"
#include "core/well_control_access.h"

// The controls of one well as the well control dialog reads, shows and
// writes them, without widgets.
//
// The dialog shows fixed rows: six producer limits, three injector limits and
// four thermal injection parameters (tables below, in the order of every
// array sent or asked). Loading reads the well's status, targets, phase,
// rows and efficiency factor; applying writes back what the dialog holds.
// An Ok without edits changes nothing in the job: nothing unchosen is sent
// (a status, target or phase the dialog has no value for stays as it is),
// only the kinds the dialog shows are disabled (limits it cannot show stay),
// and a row left as loaded sends its loaded value exactly. Pure functions
// over a well_control_access_t; GUI thread.

// One row of the dialog's tables: what it stands for and how it is edited.
struct control_row_spec_t
{
  int kind;              // the enumerator the row stands for
  const char *text;      // check box text
  const char *check_box; // object names in the form
  const char *spin_box;
  double minimum, maximum; // wide enough for every unit system
  double step;
};

inline constexpr int producer_row_count = 6;
inline constexpr int injector_row_count = 3;
inline constexpr int thermal_row_count = 4;
// Decimals of every value spin box: values of SI-sized models survive.
inline constexpr int control_value_decimals = 6;

extern const std::array<control_row_spec_t, producer_row_count> producer_rows;
extern const std::array<control_row_spec_t, injector_row_count> injector_rows;
extern const std::array<control_row_spec_t, thermal_row_count> thermal_rows;

// Combo box entries, text and enumerator, in display order.
extern const std::array<combo_entry_t, producer_row_count> producer_target_entries;
extern const std::array<combo_entry_t, 3> injector_target_entries;
extern const std::array<combo_entry_t, 3> injector_phase_entries;

struct control_row_t
{
  bool enabled = false;
  double value = 0.0;
};

// What the dialog holds. An enumerator at its invalid value means "not
// known" (loading) or "not chosen" (applying): it is never sent.
struct well_controls_t
{
  int status = ORVN_WELL_STATUS__INVALID;
  int producer_target = ORVN_API_PRODUCER_LIMIT__INVALID;
  int injector_target = ORVN_API_INJECTOR_LIMIT__INVALID;
  int injector_phase = ORVN_API_PHASE__INVALID;
  std::array<control_row_t, producer_row_count> producer {};
  std::array<control_row_t, injector_row_count> injector {};
  std::array<control_row_t, thermal_row_count> thermal {};
  double efficiency = 1.0;
  // Injected gas mole fractions; empty when none were chosen.
  std::vector<double> composition;
};

// Whether the dialog shows a thermal row (and sends it): every row for a
// thermal compositional model, the temperature alone for a temperature
// black-oil model, none otherwise.
bool thermal_row_shown (int math_model_type, int kind);

// Reads the controls of a well. Every call is made even after a failure (so
// the dialog shows what could be read); each failure and each invalid
// answer adds a line to *problems ("Error: ..." texts of the dialog). The
// load is complete exactly when *problems stays empty.
well_controls_t load_well_controls (well_control_access_t *access, int well, int math_model_type,
                                    QStringList *problems);

// Writes the chosen controls: the status (when chosen); for a producer its
// target (when chosen), the shown producer kinds disabled, the enabled rows
// enabled with their values, the efficiency factor; for an injector its
// phase and target (when chosen), the shown injector kinds disabled, the
// enabled rows, the enabled thermal rows (thermal models), the composition
// (when chosen) and the efficiency factor; then check_new_controls. Stops
// at the first failure and returns it without check_new_controls. With no
// status chosen nothing is sent. *refused_by_check (when given) tells
// whether the failure returned is check_new_controls's: the job refused the
// controls as a whole and kept those it had.
Orvapi_error_t apply_well_controls (well_control_access_t *access, int well, int math_model_type,
                                    const well_controls_t &chosen, bool *refused_by_check = nullptr);

// What the dialog refuses before it sends anything, as the message to show
// (the empty text when the chosen controls can be sent): an open producer
// needs a target, an injector an injection phase and a target. Each is
// chosen in the dialog, loaded with the well (same status), or else asked
// of the job now (the one in force; a failed question lets the send go on
// and report). The target then needs its limit enabled: the row of a target
// the dialog shows must be ticked, except BHP (the job's default BHP limit
// serves); a target without a row is left to the job's check. A well of
// another status needs nothing.
QString missing_controls (well_control_access_t *access, int well, const QString &well_name,
                          const well_controls_t &loaded, const well_controls_t &chosen);

// Mole fractions made to add up to 1: left as they are when their sum is
// within 1e-6 of 1; scaled by 1/sum when the sum is above 1e-6; otherwise
// (all zero, or an empty sum) 1/n each. Negative entries count as 0.
void normalize_fractions (std::vector<double> *fractions);

// The value a spin box row sends: the loaded value exactly while the box
// still shows it as loaded (shown_when_loaded), else what the box holds.
inline double value_to_send (double loaded, double shown_when_loaded, double current)
{
  return current == shown_when_loaded ? loaded : current;
}
