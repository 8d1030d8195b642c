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
// array sent or asked). Loading reads the well's status and every part an
// Ok may send, whatever the status; the dialog shows them all, each kind on
// its page, so that a status chosen shows what the job holds for that kind
// of well; applying writes back what the dialog holds for the chosen status.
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
  // Loaded only (never sent): the status the well first had open, none
  // for a well never opened; a status sent may set it, and no call unsets
  // it.
  int first_active_status = ORVN_WELL_STATUS__INVALID;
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

// Reads the controls of a well: its status and first active status, then
// every part an Ok may send whatever the status (the producer target and
// limits, the injection phase, injector target and limits, the thermal
// parameters of a thermal model, the efficiency factor), so that the
// dialog shows what the job holds for each kind of well and a refused Ok
// can put each back. Every call is made even after a failure (so the dialog
// shows what could be read), except after one that found the job lost
// (means_job_lost): nothing more is asked, and *job_lost (when given) gets
// that failure. Each failure adds a line to *problems ("Error: ..." texts
// of the dialog), and so does a target or phase outside its enumeration for
// a well of its kind (a producer's target; an injector's phase and target);
// for a well of another status such a value means it has none (the invalid
// value). The load is complete exactly when *problems stays empty.
well_controls_t load_well_controls (well_control_access_t *access, int well, int math_model_type,
                                    QStringList *problems, Orvapi_error_t *job_lost = nullptr);

// The parts of a well's controls, each sent by its own calls (bits). An Ok
// that the job refuses part-way has changed the parts sent before the
// refusal (well_controls_restore.h puts them back).
enum control_part_t : unsigned
{
  control_part_status = 1u << 0,
  control_part_producer_target = 1u << 1,
  control_part_producer_limits = 1u << 2,
  control_part_injector_target = 1u << 3,
  control_part_injector_limits = 1u << 4,
  control_part_efficiency = 1u << 5,
  control_part_injector_phase = 1u << 6,
  control_part_thermal = 1u << 7,
  control_part_composition = 1u << 8,
};
using control_parts_t = unsigned;

// The parts sent for a status, in sending order: the status, then what a
// later refusal can undo (target, limits, efficiency factor), then what it
// may not (an injection phase where none was, a thermal parameter newly
// set, the injected gas). Empty for an unknown status.
std::vector<control_part_t> parts_sent_for (int status);

// Whether the controls hold something to send for a part: a known status,
// target or phase; an enabled thermal row the model shows (thermal models);
// a chosen composition. Limits and the efficiency factor always.
bool part_has_value (const well_controls_t &controls, control_part_t part, int math_model_type);

// Sends one part: the status; a target; a phase; the limit kinds the dialog
// shows disabled, then the enabled rows enabled with their values; the
// enabled thermal rows the model shows; the composition; the efficiency
// factor. Stops at the first failed call. *changed gets the part's bit once
// it has gone through, or, for limits, once they were disabled (a refused
// call changes nothing).
Orvapi_error_t send_control_part (well_control_access_t *access, int well, int math_model_type,
                                  const well_controls_t &controls, control_part_t part, control_parts_t *changed);

// What an Ok sent: the first failure (ok when all went through), the parts
// it changed, and whether the failure is the job's check (the job refused
// the controls as a whole and kept those it had).
struct applied_controls_t
{
  Orvapi_error_t error;
  control_parts_t changed = 0;
  bool refused_by_check = false;
};

// Writes the chosen controls: the status (when chosen), then the parts of
// its kind of well in sending order (parts_sent_for) that hold a value,
// then check_new_controls. Stops at the first failure, without
// check_new_controls after a failed part. With no status chosen nothing is
// sent.
applied_controls_t apply_well_controls (well_control_access_t *access, int well, int math_model_type,
                                        const well_controls_t &chosen);

// What the dialog refuses in the chosen values themselves, before anything
// is sent, as the message to show (the empty text when there is nothing):
// an open well's efficiency factor outside (0, 1], an injector's phase the
// model lacks (phases_present, indexed by phase: water, oil, gas).
QString invalid_controls (const well_controls_t &chosen, const QString &well_name,
                          const std::array<bool, 3> &phases_present);

// What the dialog refuses before it sends anything, as the message to show
// (the empty text when the chosen controls can be sent): an open producer
// needs a target, an injector an injection phase and a target. Each is
// chosen in the dialog or else the one loaded with the well (in force in
// the job, whatever the status). The target then needs its limit enabled:
// the row of a target the dialog shows must be ticked, except BHP (the
// job's default BHP limit serves); a target without a row is left to the
// job's check. A well of another status needs nothing. Makes no call.
QString missing_controls (const QString &well_name, const well_controls_t &loaded, const well_controls_t &chosen);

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
