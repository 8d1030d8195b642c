/*
 * Shows static model data that was loaded before. The constructor fills the combo boxes and
 * selects the summary values by their data, then sets up either the black-oil densities or the
 * compositional tables. Region spin boxes drive slots that turn a one-based spin value into a
 * zero-based region and refresh the labels and the two table models. Those models hold pointers to
 * data and to the shown list. The free functions load the data through a requester access made for
 * the call.
 */
#include "gui/static_data_dialog.h"

#include <QStringList>

#include <utility>

#include "core/api_text.h"
#include "core/combo_entry.h"
#include "core/requester_access.h"
#include "gui/message_boxes.h"
#include "gui/shown_props_dialog.h"
#include "gui/window_use.h"
#include "gui/window_fit.h"
#include "ui_static_data_dialog.h"

namespace
{
template <std::size_t N>
void fill_combo (QComboBox *combo, const combo_entry_t (&entries)[N])
{
  // Each item keeps its entry value as data, which select_by_data and compos__eos_region_changed
  // look up with findData.
  for (const combo_entry_t &entry : entries)
    combo->addItem (entry.text, entry.value);
  // No item is current until show_summary selects one, and a value that has no item leaves it that
  // way.
  combo->setCurrentIndex (-1);
}

void select_by_data (QComboBox *combo, int value)
{
  // findData gives -1 for a value with no item, which leaves the combo box showing nothing.
  combo->setCurrentIndex (combo->findData (value));
}

// The phases of the model as the summary names them: every phase, or those
// present ("Water-Oil Model", "Oil-Gas Model", "Gas Model").
QString phase_presence_text (const static_data_struct_t &data)
{
  const bool water = data.water_present != 0, oil = data.oil_present != 0, gas = data.gas_present != 0;
  if (water && oil && gas)
    return "All Phases Presented";
  QStringList present;
  // Names are added in water, oil, gas order, so water and oil without gas give "Water-Oil Model"
  // and gas alone gives "Gas Model".
  for (const auto &[is_present, name] : {std::pair (water, "Water"), std::pair (oil, "Oil"), std::pair (gas, "Gas")})
    if (is_present)
      present.append (name);
  return present.isEmpty () ? QString ("No Phase Presented") : present.join ("-") + " Model";
}

// A density as the labels show it; nothing for a region that does not exist.
QString density_text (bool exists, double value)
{
  // Six significant digits: 1025.5 shows as "1025.5" and 0.000012345678 as "1.23457e-05".
  return exists ? QString::number (value, 'g', 6) : QString ();
}
} // namespace

static_data_dialog_t::static_data_dialog_t (const static_data_struct_t &data_, const QString &model_path,
                                            QWidget *parent)
  : QDialog (parent), data (data_), ui (new Ui::staticDataDialog)
{
  ui->setupUi (this);
  // The combo boxes are filled before show_summary, because its selection looks their items up by
  // data.
  fill_combo_boxes ();
  setWindowTitle (QString ("Static Model Data - %1").arg (model_path));
  show_summary ();
  if (data.is_compositional ())
    set_up_compositional ();
  else
    set_up_black_oil ();
  // Just the shown parts, the tables whole, within the screen.
  fit_window_to_content (this, {ui->componentPropsTableView, ui->BICSTableView}, {0.9, 0.3});
}

static_data_dialog_t::~static_data_dialog_t ()
{
  // The property model reads the shown list, which goes before the QDialog
  // base deletes the views: the models go now, and the views with them.
  delete props_model;
  // The null pointers let the slots and set_shown_props, which test them, skip a model that is
  // gone.
  props_model = nullptr;
  delete bics;
  bics = nullptr;
  delete ui;
}

void static_data_dialog_t::fill_combo_boxes ()
{
  const combo_entry_t model_types[] = {{"Black Oil", ORVN_API_MATH_MODEL_TYPE__BLACK_OIL},
                                       {"Temperature Black Oil", ORVN_API_MATH_MODEL_TYPE__TEMPERATURE_BLACK_OIL},
                                       {"Compositional", ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL},
                                       {"Thermal", ORVN_API_MATH_MODEL_TYPE__THERMAL_COMPOSITIONAL}};
  const combo_entry_t unit_systems[] = {{"SI", ORVN_API_UNIT_SYSTEM__SI},
                                        {"Metric", ORVN_API_UNIT_SYSTEM__METRIC},
                                        {"Field", ORVN_API_UNIT_SYSTEM__FIELD},
                                        {"LAB", ORVN_API_UNIT_SYSTEM__LAB}};
  const combo_entry_t eos_types[] = {{"Peng-Robinson", ORVN_API_EOS_TYPE__PR},
                                     {"Redlich-Kwong", ORVN_API_EOS_TYPE__RK},
                                     {"Soave-Redlich-Kwong", ORVN_API_EOS_TYPE__SRK},
                                     {"Zudkevitch-Joffe-Redlich-Kwong", ORVN_API_EOS_TYPE__ZJ}};
  fill_combo (ui->modelTypeComboBox, model_types);
  fill_combo (ui->unitSystemComboBox, unit_systems);
  fill_combo (ui->eosTypeComboBox, eos_types);
}

void static_data_dialog_t::show_summary ()
{
  select_by_data (ui->modelTypeComboBox, data.math_model_type);
  select_by_data (ui->unitSystemComboBox, data.unit_system);
  ui->pvtRegNumLabel->setText (QString::number (data.pvt_region_count));
  ui->phasePresenceLabel->setText (phase_presence_text (data));
}

void static_data_dialog_t::set_up_compositional ()
{
  const bool isothermal = data.math_model_type == ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL;
  ui->blackOilSCDensitiesWidget->hide ();
  // The shown list starts from up to four default kinds, in the order listed, as positions among
  // the data's property kinds. A kind the data lacks has a negative position and is skipped, so
  // data without critical volume leaves three entries.
  shown.clear ();
  for (const Orvapi_component_property_t kind :
       {ORVN_API_COMPONENT_PROPERTY__CRITICAL_TEMPERATURE, ORVN_API_COMPONENT_PROPERTY__CRITICAL_PRESSURE,
        ORVN_API_COMPONENT_PROPERTY__MOLECULAR_WEIGHT, ORVN_API_COMPONENT_PROPERTY__CRITICAL_VOLUME})
    {
      const int position = data.property_kind_position (kind);
      if (position >= 0)
        shown.append (position);
    }
  // The model keeps pointers to data and to shown, so both must outlive it.
  props_model = new component_props_qmodel_t (&data, &shown, this);
  ui->componentPropsTableView->setModel (props_model);
  ui->componentPropsTableView->resizeColumnsToContents ();
  if (isothermal)
    {
      bics = new bics_qmodel_t (&data, this);
      ui->BICSTableView->setModel (bics);
      // The spin value is a one-based region number; the slot subtracts one.
      ui->eosRegionNumSpinBox->setMaximum (data.eos_region_count);
      connect (ui->eosRegionNumSpinBox, QOverload<int>::of (&QSpinBox::valueChanged), this,
               &static_data_dialog_t::compos__eos_region_changed);
      // The slot is connected after the maximum is set, then called once so the table and the EOS
      // type match the spin box's starting value; the PVT spin box below follows the same order.
      compos__eos_region_changed ();
    }
  else
    {
      ui->BICSLabel->hide ();
      ui->BICSTableView->hide ();
      ui->eosTypeWidget->hide ();
    }
  ui->composPVTRegNumSpinBox->setMaximum (data.pvt_region_count);
  connect (ui->composPVTRegNumSpinBox, QOverload<int>::of (&QSpinBox::valueChanged), this,
           &static_data_dialog_t::compos__pvt_region_changed);
  compos__pvt_region_changed ();
  connect (ui->configureShownPropsButton, &QPushButton::clicked, this,
           &static_data_dialog_t::shown_props_configuration_requested);
}

void static_data_dialog_t::set_up_black_oil ()
{
  ui->compositionalWidget->hide ();
  ui->blackOilDensitiesPVTRegNumSpinBox->setMaximum (data.pvt_region_count);
  connect (ui->blackOilDensitiesPVTRegNumSpinBox, QOverload<int>::of (&QSpinBox::valueChanged), this,
           &static_data_dialog_t::black_oil_densities__pvt_check_box_value_changed);
  black_oil_densities__pvt_check_box_value_changed ();
}

void static_data_dialog_t::black_oil_densities__pvt_check_box_value_changed ()
{
  // A region of -1 or one past the count, as with a count of 0, leaves all three labels blank; the
  // second argument 0, 1, 2 goes with the water, oil and gas labels.
  const int region = ui->blackOilDensitiesPVTRegNumSpinBox->value () - 1;
  const bool exists = region >= 0 && region < data.pvt_region_count;
  ui->blackOilWaterSCDensityLabel->setText (density_text (exists, data.black_oil_sc_density (region, 0)));
  ui->blackOilOilSCDensityLabel->setText (density_text (exists, data.black_oil_sc_density (region, 1)));
  ui->blackOilGasSCDensityLabel->setText (density_text (exists, data.black_oil_sc_density (region, 2)));
}

void static_data_dialog_t::compos__eos_region_changed ()
{
  const int region = ui->eosRegionNumSpinBox->value () - 1;
  // The property table follows the EOS region for every compositional model, before the isothermal
  // check returns.
  if (props_model != nullptr)
    props_model->set_region (region);
  if (data.math_model_type != ORVN_API_MATH_MODEL_TYPE__ISOTHERMAL_COMPOSITIONAL)
    return;
  // The bound comes from the eos_types vector, so a region outside it shows no EOS type.
  const bool exists = region >= 0 && region < static_cast<int> (data.eos_types.size ());
  ui->eosTypeComboBox->setCurrentIndex (exists ? ui->eosTypeComboBox->findData (data.eos_types[std::size_t (region)])
                                               : -1);
  if (bics != nullptr)
    bics->set_region (region);
}

void static_data_dialog_t::compos__pvt_region_changed ()
{
  const int region = ui->composPVTRegNumSpinBox->value () - 1;
  // The bound is the size of the water density vector, and the inner check keeps the index off
  // that vector when the region is out of range.
  const bool exists = region >= 0 && region < static_cast<int> (data.water_sc_densities.size ());
  ui->composWaterSCDensityLabel->setText (
    density_text (exists, exists ? data.water_sc_densities[std::size_t (region)] : 0.0));
}

void static_data_dialog_t::shown_props_configuration_requested ()
{
  const window_use_t use (this); // the job's window outlives this slot
  QStringList names;
  // Row r of the check list names kind position r, the numbering shown uses, so the checked rows
  // the dialog gives back are positions.
  for (const Orvapi_component_property_t kind : data.property_kinds)
    names.append (component_property_name (kind));
  shown_props_dialog_t dialog ("Shown Props", names, shown, this);
  if (exec_modal (dialog) != QDialog::Accepted)
    return;
  QVector<int> chosen;
  dialog.read_back (&chosen);
  set_shown_props (chosen);
}

void static_data_dialog_t::set_shown_props (const QVector<int> &positions)
{
  // Positions outside 0 to property_kind_count - 1 are dropped: with 5 kinds, {1, 7, 3} becomes
  // {1, 3}.
  auto change = [&] {
    shown.clear ();
    for (const int position : positions)
      if (position >= 0 && position < data.property_kind_count)
        shown.append (position);
  };
  // When a model exists, the list is changed by way of its reset_columns, because the model reads
  // the list; with no model it is changed directly.
  if (props_model != nullptr)
    props_model->reset_columns (change);
  else
    change ();
  ui->componentPropsTableView->resizeColumnsToContents ();
}

Orvapi_error_t load_static_data (static_data_struct_t *data, Orvapi_static_data_requester_t *requester)
{
  // The access lives only for this call and is deleted on return.
  const std::unique_ptr<static_data_access_t> access = make_requester_access (requester);
  return data->load (access.get ());
}

bool load_static_data_or_report (static_data_struct_t *data, Orvapi_static_data_requester_t *requester, QWidget *parent)
{
  const std::unique_ptr<static_data_access_t> access = make_requester_access (requester);
  return load_static_data_or_report (data, access.get (), parent);
}

bool load_static_data_or_report (static_data_struct_t *data, static_data_access_t *requester, QWidget *parent)
{
  const Orvapi_error_t error = data->load (requester);
  if (!error.ok ())
    show_error_description_box (parent, error);
  return error.ok ();
}
