/*
 * Lets the user view and change one well's controls in a running job. construct loads the job's
 * controls through a control access and shows them as status radio buttons, target and phase combo
 * boxes, efficiency boxes and producer or injector pages of tick-and-value rows. The dialog
 * becomes view only when loading reports problems. On Ok, controls_as reads the widgets into a
 * well_controls_t, which is checked, compared for unsent edits and applied as a whole; if the
 * apply fails, the changed parts are put back through restore_well_controls and the failure is
 * reported. A job found lost disables the controls and emits job_lost.
 */
#include "gui/well_limits_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>

#include <algorithm>
#include <iterator>

#include "core/api_text.h"
#include "core/job_poll.h"
#include "core/requester_access.h"
#include "core/unsent_changes.h"
#include "core/well_controls_restore.h"
#include "gui/inj_gas_composition_dialog.h"
#include "gui/message_boxes.h"
#include "gui/window_use.h"
#include "ui_well_limits_dialog.h"

namespace
{
template <std::size_t N>
void fill_combo (QComboBox *combo, const std::array<combo_entry_t, N> &entries)
{
  // The current item is left as addItem sets it; load clears it afterwards.
  for (const combo_entry_t &entry : entries)
    combo->addItem (entry.text, entry.value);
}

// Marks the item of a value the combo does not offer, added to show it.
constexpr int kept_role = Qt::UserRole + 1;

// Selects the item whose data is value; none when the value is unknown. A
// known value the combo does not offer (a target the dialog has no row for)
// is added as the current item, marked as kept: it is not sent unless the
// user picks another (chosen_value). The tooltip says so.
void select_value (QComboBox *combo, int value, const char *const *names, int name_count)
{
  combo->setCurrentIndex (combo->findData (value));
  // An unknown value, negative or past the name table, stays unselected: with 15 producer names,
  // either 15 or -1 selects nothing.
  if (combo->currentIndex () >= 0 || value < 0 || value >= name_count)
    return;
  // The added item shows the value's name and carries the value as data, so value 6 adds "THP" to
  // a producer target combo that lacks it.
  combo->addItem (names[value], value);
  combo->setItemData (combo->count () - 1, true, kept_role);
  combo->setCurrentIndex (combo->count () - 1);
  combo->setToolTip (QString ("In force: %1 (kept unless another is chosen)").arg (names[value]));
}

const char *const producer_limit_names[] = {"GRAT", "ORAT", "WRAT", "LRAT", "RESV", "BHP", "THP", "WGRA",
                                            "STRA", "SATP", "SATT", "TMRA", "CVAL", "NGL", "DRAW"};
const char *const injector_limit_names[] = {"RATE", "RESV", "BHP", "THP", "PFVR"};
const char *const phase_names[] = {"Water", "Oil", "Gas"};

int chosen_value (const QComboBox *combo, int none)
{
  // No selection, or the kept item, gives none, so a target that is only shown as in force is not
  // sent back.
  if (combo->currentIndex () < 0 || combo->currentData (kept_role).toBool ())
    return none;
  return combo->currentData ().toInt ();
}

// Presence of water, oil and gas, indexed by phase, as the static data
// lists them.
std::array<bool, 3> phases_present (const static_data_struct_t &data)
{
  // The order water, oil, gas matches phase_names.
  return {data.water_present != 0, data.oil_present != 0, data.gas_present != 0};
}

const char *const job_ended_text = "The job has ended: nothing can be changed.";
} // namespace

well_limits_dialog::well_limits_dialog (well_control_access_t *requester_, Orvapi_math_model_type_t math_model_type_,
                                        int well_index_, const char *well_name,
                                        const static_data_struct_t &static_data_, QWidget *parent)
  : QDialog (parent), ui (new Ui::well_limits_dialog), static_data (static_data_), math_model_type (math_model_type_),
    requester (requester_), well_index (well_index_)
{
  construct (well_name);
}

// The access made from the raw requester is owned by the dialog, and requester points at it.
well_limits_dialog::well_limits_dialog (Orvapi_well_data_requester_t *requester_,
                                        Orvapi_math_model_type_t math_model_type_, int well_index_,
                                        const char *well_name, const static_data_struct_t &static_data_,
                                        QWidget *parent)
  : QDialog (parent), owned_access (make_control_access (requester_)), ui (new Ui::well_limits_dialog),
    static_data (static_data_), math_model_type (math_model_type_), requester (owned_access.get ()),
    well_index (well_index_)
{
  construct (well_name);
}

well_limits_dialog::~well_limits_dialog ()
{
  delete ui;
}

void well_limits_dialog::construct (const char *well_name)
{
  // setupUi comes first because bind_rows finds its widgets by name among the dialog's children.
  ui->setupUi (this);
  name = text_of (well_name);
  setWindowTitle (QString ("Well '%1'").arg (name));
  bind_rows (producer_rows, &producer);
  bind_rows (injector_rows, &injector);
  bind_rows (thermal_rows, &thermal);
  wefac_prod.spin = ui->wefacProdSpinBox;
  wefac_inj.spin = ui->wefacInjSpinBox;
  // The combo boxes are filled and the thermal rows set up before load, so select_value finds
  // items and the tooltip from lock_thermal_rows_in_force replaces the one set for a locked
  // temperature row.
  fill_combo_boxes ();
  set_up_thermal_rows ();
  connect (ui->injectorPhaseComboBox, qOverload<int> (&QComboBox::currentIndexChanged), this,
           &well_limits_dialog::update_inj_gas_composition_button_visibility);
  load ();

  // The button box and radio buttons are connected after load, so the statuses load sets trigger
  // no slot; show_page below shows the right page once.
  connect (ui->buttonBox, &QDialogButtonBox::clicked, this, &well_limits_dialog::button_clicked);
  for (QRadioButton *radio :
       {ui->producerWellRadioButton, ui->injectorWellRadioButton, ui->stopWellRadioButton, ui->shutWellRadioButton})
    connect (radio, &QRadioButton::toggled, this, &well_limits_dialog::well_type_changed);
  connect (ui->defaultProdBHPButton, &QPushButton::clicked, this, &well_limits_dialog::set_default_prod_bhp);
  connect (ui->defaultInjBHPButton, &QPushButton::clicked, this, &well_limits_dialog::set_default_inj_bhp);
  connect (ui->injGasCompositionButton, &QPushButton::clicked, this, &well_limits_dialog::set_inj_gas_composition);
  // A value box takes input only while its row is ticked: nothing typed
  // into a row that is not sent is lost without a word.
  const auto connect_row = [this] (row_t &row) {
    connect (row.check, &QCheckBox::stateChanged, this, &well_limits_dialog::limit_checkbox_state_changed);
    // Each value box starts enabled or disabled to match its tick as loaded.
    row.spin->setEnabled (row.check->isChecked ());
  };
  for (row_t &row : producer)
    connect_row (row);
  for (row_t &row : injector)
    connect_row (row);
  for (row_t &row : thermal)
    connect_row (row);
  show_page ();
  // load set view_only from the problems it met.
  if (view_only)
    {
      ui->buttonBox->button (QDialogButtonBox::Ok)->setEnabled (false);
      setWindowTitle (windowTitle () + " (view only)");
    }
  ui->jobEndedLabel->hide ();
  adjustSize ();
  update_inj_gas_composition_button_visibility ();
  // A job found lost is told by its window; the dialog only shows that
  // nothing can be changed.
  if (!lost.ok ())
    job_has_ended ();
  else if (!problems.isEmpty ())
    report (problems.join ("\n"));
}

template <std::size_t N>
void well_limits_dialog::bind_rows (const std::array<control_row_spec_t, N> &specs, std::array<row_t, N> *rows)
{
  for (std::size_t i = 0; i < N; ++i)
    {
      row_t &row = (*rows)[i];
      // Widgets are found by the object names in the spec, and each value box gets the spec's
      // range and step and the shared number of decimals.
      row.check = findChild<QCheckBox *> (specs[i].check_box);
      row.spin = findChild<QDoubleSpinBox *> (specs[i].spin_box);
      row.spin->setDecimals (control_value_decimals);
      row.spin->setRange (specs[i].minimum, specs[i].maximum);
      row.spin->setSingleStep (specs[i].step);
    }
}

void well_limits_dialog::fill_combo_boxes ()
{
  fill_combo (ui->producerTargetComboBox, producer_target_entries);
  fill_combo (ui->injectorTargetComboBox, injector_target_entries);
  fill_combo (ui->injectorPhaseComboBox, injector_phase_entries);
}

void well_limits_dialog::set_up_thermal_rows ()
{
  for (std::size_t i = 0; i < thermal.size (); ++i)
    {
      const bool temperature = thermal_rows[i].kind == ORVN_API_THERMAL_INJECTION_PARAMETER__TEMPERATURE;
      const bool visible = thermal_row_shown (math_model_type, thermal_rows[i].kind);
      thermal[i].check->setVisible (visible);
      thermal[i].spin->setVisible (visible);
      // In a temperature black-oil model the user cannot tick or untick the temperature row, so a
      // value goes only into a temperature that was ticked at load.
      if (math_model_type == ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL && temperature)
        {
          thermal[i].check->setEnabled (false);
          thermal[i].check->setToolTip ("Whether a well has a temperature is the job's: a value can be given only "
                                        "to a temperature set in the job");
        }
    }
}

template <std::size_t N>
void well_limits_dialog::show_rows (const std::array<control_row_t, N> &loaded, std::array<row_t, N> *rows)
{
  for (std::size_t i = 0; i < N; ++i)
    {
      row_t &row = (*rows)[i];
      row.check->setChecked (loaded[i].enabled);
      // loaded is the job's value and shown is what the box holds after setValue has clamped and
      // rounded it, so 123.456789 shows as 123.46 with two decimals; value_to_send later gets
      // both, together with the current value.
      row.loaded = loaded[i].value;
      row.spin->setValue (loaded[i].value);
      row.shown = row.spin->value ();
    }
}

void well_limits_dialog::load ()
{
  loaded = load_well_controls (requester, well_index, math_model_type, &problems, &lost);
  // Any loading problem makes the dialog view only: it still shows the controls, but Ok is
  // disabled.
  view_only = !problems.isEmpty ();
  // Every kind of well on its page, as the job holds it: a status chosen
  // shows what the job holds for that kind.
  const well_controls_t &shown = loaded;
  ui->producerWellRadioButton->setChecked (shown.status == ORVN_WELL_STATUS__PRODUCER);
  ui->injectorWellRadioButton->setChecked (shown.status == ORVN_WELL_STATUS__INJECTOR);
  ui->shutWellRadioButton->setChecked (shown.status == ORVN_WELL_STATUS__SHUT);
  ui->stopWellRadioButton->setChecked (shown.status == ORVN_WELL_STATUS__STOP);
  ui->producerTargetComboBox->setCurrentIndex (-1);
  ui->injectorTargetComboBox->setCurrentIndex (-1);
  ui->injectorPhaseComboBox->setCurrentIndex (-1);
  select_value (ui->producerTargetComboBox, shown.producer_target, producer_limit_names,
                std::size (producer_limit_names));
  select_value (ui->injectorPhaseComboBox, shown.injector_phase, phase_names, std::size (phase_names));
  select_value (ui->injectorTargetComboBox, shown.injector_target, injector_limit_names,
                std::size (injector_limit_names));
  show_rows (shown.producer, &producer);
  show_rows (shown.injector, &injector);
  show_rows (shown.thermal, &thermal);
  lock_thermal_rows_in_force (shown);
  for (row_t *row : {&wefac_prod, &wefac_inj})
    {
      // The job's single efficiency goes into both boxes; controls_as sends the injector box for
      // an injector status and the producer box otherwise.
      row->loaded = shown.efficiency;
      row->spin->setValue (shown.efficiency);
      row->shown = row->spin->value ();
    }
}

void well_limits_dialog::lock_thermal_rows_in_force (const well_controls_t &shown)
{
  for (std::size_t i = 0; i < thermal.size (); ++i)
    if (shown.thermal[i].enabled)
      {
        // A parameter in force stays ticked: its tick box is disabled while its value box stays
        // enabled.
        thermal[i].check->setEnabled (false);
        thermal[i].check->setToolTip ("Set in the job: a thermal parameter cannot be unset, only given another value");
      }
}

int well_limits_dialog::current_status () const
{
  if (ui->producerWellRadioButton->isChecked ())
    return ORVN_WELL_STATUS__PRODUCER;
  if (ui->injectorWellRadioButton->isChecked ())
    return ORVN_WELL_STATUS__INJECTOR;
  if (ui->stopWellRadioButton->isChecked ())
    return ORVN_WELL_STATUS__STOP;
  if (ui->shutWellRadioButton->isChecked ())
    return ORVN_WELL_STATUS__SHUT;
  // With no radio button checked the result is INVALID.
  return ORVN_WELL_STATUS__INVALID;
}

well_controls_t well_limits_dialog::chosen_controls () const
{
  return controls_as (current_status ());
}

well_controls_t well_limits_dialog::controls_as (int status) const
{
  // The status is taken as given, so unsent_changes can read each page as if it were the one being
  // sent.
  well_controls_t chosen;
  chosen.status = status;
  chosen.producer_target = chosen_value (ui->producerTargetComboBox, ORVN_API_PRODUCER_LIMIT__INVALID);
  chosen.injector_target = chosen_value (ui->injectorTargetComboBox, ORVN_API_INJECTOR_LIMIT__INVALID);
  chosen.injector_phase = chosen_value (ui->injectorPhaseComboBox, ORVN_API_PHASE__INVALID);
  // Each row sends its tick together with what value_to_send picks from the job's value, the value
  // shown at load and the current one.
  const auto take = [] (const auto &rows, auto *out) {
    for (std::size_t i = 0; i < rows.size (); ++i)
      (*out)[i] = {rows[i].check->isChecked (), value_to_send (rows[i].loaded, rows[i].shown, rows[i].spin->value ())};
  };
  take (producer, &chosen.producer);
  take (injector, &chosen.injector);
  take (thermal, &chosen.thermal);
  const row_t &wefac = chosen.status == ORVN_WELL_STATUS__INJECTOR ? wefac_inj : wefac_prod;
  chosen.efficiency = value_to_send (wefac.loaded, wefac.shown, wefac.spin->value ());
  // The composition is sent as the composition dialog last left it.
  chosen.composition = composition;
  return chosen;
}

void well_limits_dialog::button_clicked (QAbstractButton *button)
{
  // Any button without the accept role, such as Cancel, closes the dialog as rejected.
  if (ui->buttonBox->buttonRole (button) != QDialogButtonBox::AcceptRole)
    {
      reject ();
      return;
    }
  // Ok is already disabled in both cases; this guard ignores a click all the same.
  if (view_only || ended)
    return;
  const well_controls_t chosen = chosen_controls ();
  // Invalid or missing controls stop the send before anything reaches the job.
  if (const QString refusal = refusal_before_sending (chosen); !refusal.isEmpty ())
    {
      report (refusal); // the dialog stays, with what the user entered
      return;
    }
  // Edits on a page not sent are named; the next Ok sends without them
  // only when they are still those named, value for value. Anything
  // changed since (a value, a tick, a target, the status) is named again.
  if (const unsent_changes_t unsent = unsent_changes (); !unsent.is_empty () && unsent != unsent_told)
    {
      unsent_told = unsent;
      show_warning_box (this, "Warning", unsent_changes_text (name, unsent));
      return;
    }
  // The whole set of controls goes out in one apply; on success the dialog closes as accepted.
  const applied_controls_t applied = apply_well_controls (requester, well_index, math_model_type, chosen);
  if (applied.error.ok ())
    {
      accept ();
      return;
    }
  // All or nothing: the dialog stays with the user's input, the well as it
  // was. A refused check leaves the job on the controls it had by itself;
  // a job that has ended takes nothing more, and its controls no longer
  // matter.
  if (says_job_lost (applied.error))
    {
      found_job_lost (applied.error);
      return;
    }
  const QString refused = QString ("Error: %1").arg (description_of (applied.error));
  // A refusal by the job's check is only reported; any other failure first puts back the parts the
  // apply changed.
  if (applied.refused_by_check)
    report (refused);
  else
    put_back (chosen, applied.changed, refused);
}

unsent_changes_t well_limits_dialog::unsent_changes () const
{
  // Both pages are read as if sent and compared with the loaded controls for the current status
  // and model type.
  return unsent_changes_of (current_status (), loaded, controls_as (ORVN_WELL_STATUS__PRODUCER),
                            controls_as (ORVN_WELL_STATUS__INJECTOR), math_model_type);
}

bool well_limits_dialog::says_job_lost (const Orvapi_error_t &error)
{
  return means_job_lost (error.id ());
}

void well_limits_dialog::job_has_ended ()
{
  // ended stays set, so later Ok clicks are ignored.
  ended = true;
  ui->buttonBox->button (QDialogButtonBox::Ok)->setEnabled (false);
  ui->widget_2->setEnabled (false);
  ui->controlsStackedWidget->setEnabled (false);
  ui->jobEndedLabel->setText (job_ended_text);
  ui->jobEndedLabel->show ();
  // adjustSize makes room for the label just shown.
  adjustSize ();
}

QString well_limits_dialog::refusal_before_sending (const well_controls_t &chosen)
{
  const QString invalid = invalid_controls (chosen, name, phases_present (static_data));
  // Invalid controls are reported first, and missing ones are checked only when none is invalid;
  // an empty result lets the send go on.
  return invalid.isEmpty () ? missing_controls (name, loaded, chosen) : invalid;
}

void well_limits_dialog::put_back (const well_controls_t &chosen, control_parts_t changed, const QString &refused)
{
  // The put-back starts from the loaded controls and the parts that the failed apply changed.
  const restored_controls_t restored =
    restore_well_controls (requester, well_index, math_model_type, loaded, chosen, changed);
  // Otherwise the report joins the refusal and the restore text, one per line.
  if (says_job_lost (restored.error))
    found_job_lost (restored.error); // ended under the put-back: its controls no longer matter
  else
    report (refused + "\n" + restored_controls_text (name, restored));
}

void well_limits_dialog::found_job_lost (const Orvapi_error_t &error)
{
  // Only the first loss error is kept, but job_lost is emitted on every call.
  if (lost.ok ())
    lost = error;
  job_has_ended ();
  emit job_lost ();
}

void well_limits_dialog::well_type_changed (bool checked)
{
  // toggled also fires for the button turned off, so only the one turned on redraws, once per
  // change.
  if (!checked)
    return;
  show_page ();
  adjustSize ();
  update_inj_gas_composition_button_visibility ();
}

void well_limits_dialog::show_page ()
{
  const int status = current_status ();
  // Stop, shut or no status hides both pages; page 0 is the producer's and page 1 the injector's.
  ui->controlsStackedWidget->setVisible (status == ORVN_WELL_STATUS__PRODUCER || status == ORVN_WELL_STATUS__INJECTOR);
  ui->controlsStackedWidget->setCurrentIndex (status == ORVN_WELL_STATUS__PRODUCER ? 0 : 1);
}

void well_limits_dialog::limit_checkbox_state_changed ()
{
  // The sender is the tick box that changed, and only its own row follows, whichever array holds
  // it.
  const QObject *source = sender ();
  const auto follow = [source] (row_t &row) {
    if (row.check == source)
      row.spin->setEnabled (row.check->isChecked ());
  };
  std::for_each (producer.begin (), producer.end (), follow);
  std::for_each (injector.begin (), injector.end (), follow);
  std::for_each (thermal.begin (), thermal.end (), follow);
}

namespace
{
template <std::size_t N, class Rows>
void set_default_bhp (const std::array<control_row_spec_t, N> &specs, Rows *rows, int bhp_kind, double value)
{
  // Each row whose spec kind is the BHP kind gets the default value and is ticked, and the tick
  // also enables its value box through limit_checkbox_state_changed.
  for (std::size_t i = 0; i < N; ++i)
    if (specs[i].kind == bhp_kind)
      {
        (*rows)[i].spin->setValue (value);
        (*rows)[i].check->setChecked (true);
      }
}
} // namespace

void well_limits_dialog::set_default_prod_bhp ()
{
  set_default_bhp (producer_rows, &producer, ORVN_API_PRODUCER_LIMIT__BHP, static_data.default_producer_bhp_limit);
}

void well_limits_dialog::set_default_inj_bhp ()
{
  set_default_bhp (injector_rows, &injector, ORVN_API_INJECTOR_LIMIT__BHP, static_data.default_injector_bhp_limit);
}

void well_limits_dialog::update_inj_gas_composition_button_visibility ()
{
  const bool compositional = math_model_type == ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL
                             || math_model_type == ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL;
  // The button shows only for a compositional model with an injector status and gas as the chosen
  // phase.
  ui->injGasCompositionButton->setVisible (
    compositional && current_status () == ORVN_WELL_STATUS__INJECTOR && ui->injectorPhaseComboBox->currentIndex () >= 0
    && ui->injectorPhaseComboBox->currentData ().toInt () == ORVN_API_PHASE__GAS);
}

void well_limits_dialog::set_inj_gas_composition ()
{
  const int n = static_data.hydrocarbon_component_count;
  // Nothing opens unless there are components and a name for each of them.
  if (n <= 0 || static_cast<std::size_t> (n) > static_data.hydrocarbon_component_names.size ())
    return;
  std::vector<double> start = composition;
  // The start is the current composition cut or padded with zeros to n, so an empty composition
  // with n = 3 gives {0, 0, 0}.
  start.resize (static_cast<std::size_t> (n), 0.0);
  inj_gas_composition_dialog_t dialog (n, static_data.hydrocarbon_component_names.data (), start.data (), this);
  if (exec_modal (dialog) != QDialog::Accepted)
    return;
  // Only an accepted dialog replaces the composition, which is sized to n before read_back fills
  // it.
  composition.assign (static_cast<std::size_t> (n), 0.0);
  dialog.read_back (composition.data ());
}

void well_limits_dialog::report (const QString &text)
{
  // Refusals, load problems and failed sends all show in a warning box titled "Error".
  show_warning_box (this, "Error", text);
}
