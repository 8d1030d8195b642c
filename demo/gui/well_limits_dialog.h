#pragma once

#include <QDialog>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

#include "core/static_data_struct.h"
#include "core/unsent_changes.h"
#include "core/well_control_access.h"
#include "core/well_controls.h"

class QAbstractButton;
class QCheckBox;
class QDoubleSpinBox;
namespace Ui
{
class well_limits_dialog;
}

// Modal editor of one well's controls: status, target, the limits it shows
// and their values, an injector's phase, thermal parameters (thermal models)
// and injected gas composition (compositional gas injectors), and the
// efficiency factor (load_well_controls / apply_well_controls).
//
// Loading reads every part an Ok may send, whatever the well's status, and
// shows each kind of well on its page: a status the user picks shows what
// the job holds for that kind (target, limits, values), and an Ok sends
// what was seen or changed. Loading failures are reported in one warning
// box and leave the dialog view-only (Ok disabled): nothing read from a
// failed load is ever written back. A load that finds the job lost
// (means_job_lost) asks nothing more, reports nothing itself (lost_job: for
// the job's window to tell) and opens as after the job's end. A target in
// force that the combo does not list is shown as its current choice and
// sent only when the user picks another; a thermal parameter in force
// cannot be unticked. A value box takes input only while its row is ticked
// (limits and thermal parameters alike), so nothing typed is left unsent
// without a word.
//
// An Ok is all or nothing. First it refuses what it can see before sending
// (invalid_controls: an efficiency factor outside (0, 1], an injection
// phase the model lacks as the static data lists its phases;
// missing_controls: a target or injection phase the well lacks, a target
// whose limit is not ticked). Then, when the user changed something on a
// page the status chosen does not send (the producer page of an injector,
// both pages of a shut or stopped well), it names those changes
// (unsent_changes.h) and sends nothing; the next Ok sends without them
// only when it finds the same changes unsent, control for control and
// value for value: any change to them since they were named (a value, a
// tick, a target, the status) is named again, so that nothing typed is
// dropped without a word. Otherwise it applies and ends the dialog
// Accepted. When the job refuses a call of the sending, the well is put
// back on the controls loaded at opening, in every part the sending changed
// (well_controls_restore.h; a refused check has left them by itself). In
// every refusal the text is reported (the job's, and what putting back could
// not undo) and the dialog stays open with the user's input. Cancel and the
// close button send nothing. An Ok without edits changes nothing in the
// job.
//
// Once the job has ended (job_has_ended, or a call answering that the job
// is lost: ended or out of reach) nothing can be changed: the Ok is
// disabled, the controls are greyed and the dialog says so ("The job has
// ended: nothing can be changed."). An Ok whose sending, or putting the
// well back, finds the job lost shows that too, but reports nothing in a
// box of its own: it keeps the failure (lost_job) and signals job_lost, for
// the job's window to tell the end once, as at any other moment; it claims
// nothing about what the well kept and puts nothing (more) back. The caller
// runs exec and refreshes its well data afterwards whatever the result.
// requester and static data are not owned and outlive the dialog. GUI
// thread.
class well_limits_dialog : public QDialog
{
  Q_OBJECT

public:
  well_limits_dialog (well_control_access_t *requester, Orvapi_math_model_type_t math_model_type, int well_index,
                      const char *well_name, const static_data_struct_t &static_data, QWidget *parent = nullptr);
  // The same over the job's requester, through an adapter the dialog owns.
  well_limits_dialog (Orvapi_well_data_requester_t *requester, Orvapi_math_model_type_t math_model_type, int well_index,
                      const char *well_name, const static_data_struct_t &static_data, QWidget *parent = nullptr);
  ~well_limits_dialog () override;

  bool is_view_only () const { return view_only; }
  // What the loading reported (empty after a complete load).
  const QStringList &load_problems () const { return problems; }
  // The first failure by which the loading or an Ok found the job lost; ok
  // while none did.
  const Orvapi_error_t &lost_job () const { return lost; }
  // The controls as the dialog holds them now (what Ok would send).
  well_controls_t chosen_controls () const;

signals:
  // An Ok found the job lost (lost_job); the dialog has told nothing.
  void job_lost ();

public slots:
  void button_clicked (QAbstractButton *button);
  void well_type_changed (bool checked);
  void limit_checkbox_state_changed ();
  void set_default_prod_bhp ();
  void set_default_inj_bhp ();
  void update_inj_gas_composition_button_visibility ();
  void set_inj_gas_composition ();
  // The job has ended (its window saw it): nothing can be changed any more.
  void job_has_ended ();

private:
  // One row of the form: its widgets, the loaded value and what the box
  // showed of it.
  struct row_t
  {
    QCheckBox *check = nullptr;
    QDoubleSpinBox *spin = nullptr;
    double loaded = 0.0;
    double shown = 0.0;
  };

  void construct (const char *well_name);
  template <std::size_t N>
  void bind_rows (const std::array<control_row_spec_t, N> &specs, std::array<row_t, N> *rows);
  void fill_combo_boxes ();
  void set_up_thermal_rows ();
  void load ();
  template <std::size_t N>
  void show_rows (const std::array<control_row_t, N> &loaded, std::array<row_t, N> *rows);
  // Fixes the ticks of the thermal parameters set in the job (no call
  // unsets one).
  void lock_thermal_rows_in_force (const well_controls_t &shown);
  int current_status () const;
  // The controls as an Ok of that status would send them.
  well_controls_t controls_as (int status) const;
  // What Ok refuses before sending (the empty text: nothing).
  QString refusal_before_sending (const well_controls_t &chosen);
  // What the user changed on a page that an Ok of the status chosen does not
  // send.
  unsent_changes_t unsent_changes () const;
  // Puts the well back after the job refused a call part-way and reports
  // the refusal with what it could not undo; a job found lost meanwhile is
  // only kept (found_job_lost).
  void put_back (const well_controls_t &chosen, control_parts_t changed, const QString &refused);
  // Whether a call's failure says that the job has ended or is out of reach.
  static bool says_job_lost (const Orvapi_error_t &error);
  // An Ok found the job lost: nothing can be changed; the job's window
  // tells it (job_lost).
  void found_job_lost (const Orvapi_error_t &error);
  void show_page ();
  void report (const QString &text);

  std::unique_ptr<well_control_access_t> owned_access;
  Ui::well_limits_dialog *ui;
  const static_data_struct_t &static_data;
  Orvapi_math_model_type_t math_model_type;
  well_control_access_t *requester;
  int well_index;
  std::array<row_t, producer_row_count> producer;
  std::array<row_t, injector_row_count> injector;
  std::array<row_t, thermal_row_count> thermal;
  row_t wefac_prod, wefac_inj;
  // Injected gas fractions; empty until the composition dialog is accepted.
  std::vector<double> composition;
  QStringList problems;
  Orvapi_error_t lost;
  bool view_only = false;
  bool ended = false;
  QString name;
  // Every part as loaded, whatever the status (what a put-back restores).
  well_controls_t loaded;
  // The unsent changes last told, control by control with their values: an
  // Ok that finds the same unsent sends without them.
  unsent_changes_t unsent_told;
};
