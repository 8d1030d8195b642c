/*
 * Shows an ipr_calculator's results in two tables. The upper table holds per-phase maximum rates,
 * standard-condition densities and compositions. The lower table holds one pair of BHP and rate
 * columns for each phase that has a curve. Each change of calculation mode recalculates and
 * rebuilds both QStandardItemModels. An edit to a rate cell reads every rate column back, has the
 * calculator recompute the BHPs and rewrites the BHP columns. Errors go through report, which
 * closes the dialog.
 */
#include "gui/ipr_dialog.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

#include "core/api_text.h"
#include "core/job_poll.h"
#include "core/requester_access.h"
#include "gui/message_boxes.h"
#include "gui/window_fit.h"
#include "ui_ipr_dialog.h"

namespace
{
// An empty phase name gives an empty header rather than " Rate".
QString rate_header (int phase)
{
  const QString name = ipr_phase_name (phase);
  return name.isEmpty () ? QString () : name + " Rate";
}

// The view lets go of the model before it is deleted, so it never holds a deleted model. Deleting
// a null pointer does nothing.
void replace_model (QAbstractItemView *view, QStandardItemModel **model, QObject *parent)
{
  view->setModel (nullptr);
  delete *model;
  *model = new QStandardItemModel (parent);
}
} // namespace

ipr_dialog::ipr_dialog (well_data_access_t *requester, int well_index, const char *well_name,
                        Orvapi_well_status_t initial_status, Orvapi_phase_t well_phase, int component_count_,
                        const Orvapi_string *component_names_, Orvapi_version_t *api_version,
                        Orvapi_unit_system_t unit_system, QWidget *parent)
  : QDialog (parent), ui (new Ui::IPRDialog),
    calc (std::make_unique<ipr_calculator> (requester, well_index, initial_status, well_phase, component_count_,
                                            api_version, unit_system)),
    component_count (std::max (component_count_, 0)), component_names (component_names_)
{
  construct (well_name);
}

ipr_dialog::ipr_dialog (Orvapi_well_data_requester_t *requester, int well_index, const char *well_name,
                        Orvapi_well_status_t initial_status, Orvapi_phase_t well_phase, int component_count_,
                        const Orvapi_string *component_names_, Orvapi_version_t *api_version,
                        Orvapi_unit_system_t unit_system, QWidget *parent)
  : QDialog (parent), owned_access (make_requester_access (requester)), ui (new Ui::IPRDialog),
    calc (std::make_unique<ipr_calculator> (owned_access.get (), well_index, initial_status, well_phase,
                                            component_count_, api_version, unit_system)),
    component_count (std::max (component_count_, 0)), component_names (component_names_)
{
  construct (well_name);
}

ipr_dialog::~ipr_dialog ()
{
  delete ui;
}

void ipr_dialog::construct (const char *well_name)
{
  ui->setupUi (this);
  // These sizes are only a first 1:5 split; showEvent sets the real ones.
  ui->splitter->setSizes ({1000, 5000});
  setWindowTitle (QString ("IPR table for well '%1'").arg (text_of (well_name)));
  // On failure report closes the dialog, and the rest of the setup is skipped.
  const Orvapi_error_t error = calc->read_first_active_status ();
  if (!error.ok ())
    {
      report (error);
      return;
    }
  ui->initialWellStatusLabel->setText (
    QString ("Initial Well Status: %1").arg (ipr_status_name (calc->initial_status)));
  ui->firstActiveWellStatusLabel->setText (
    QString ("First Active Status: %1").arg (ipr_status_name (calc->first_active_status)));
  ui->calcModeComboBox->addItem ("Production", ipr_mode_production);
  ui->calcModeComboBox->addItem ("Water Injection", ORVN_API_PHASE__WATER);
  ui->calcModeComboBox->addItem ("Oil Injection", ORVN_API_PHASE__OIL);
  ui->calcModeComboBox->addItem ("Gas Injection", ORVN_API_PHASE__GAS);
  ui->calcModeComboBox->setCurrentIndex (0);
  // For a producer or an injector the combo is hidden and never connected, so it stays on
  // Production and mode_for alone decides the mode.
  if (calc->initial_status == ORVN_WELL_STATUS__PRODUCER || calc->initial_status == ORVN_WELL_STATUS__INJECTOR)
    {
      ui->calcModeLabel->hide ();
      ui->calcModeComboBox->hide ();
    }
  else
    connect (ui->calcModeComboBox, QOverload<int>::of (&QComboBox::currentIndexChanged), this,
             &ipr_dialog::calc_mode_changed);
  // Signals sent before the connect above reached no slot, so the first calculation is started
  // here.
  calc_mode_changed ();
  fit_to_tables ();
}

void ipr_dialog::fit_to_tables ()
{
  // Every column of both tables, every row of the upper one and as many
  // rows of the curves as the screen allows; the splitter shares the height
  // in the same measure.
  QTableView *upper = ui->maxRatesTableView;
  QTableView *lower = ui->IPRTableView;
  fit_window_to_content (this, {upper, lower}, {0.95, 0.45});
}

void ipr_dialog::showEvent (QShowEvent *event)
{
  QDialog::showEvent (event);
  if (splitter_fitted)
    return;
  // Laid out at its size now: the upper table whole when it can be (at
  // most half the room), the curves the rest.
  splitter_fitted = true;
  keep_window_on_screen (this); // its minimum is known for sure only now
  const int room = ui->splitter->height ();
  const int slack = 4; // headers may come out a pixel or two taller than asked
  // For example, with room 600 and a content height of 180 the upper pane gets 184 and the curves
  // get 416. A content height of 400 is capped at 300.
  const int upper_height = std::min (content_size (ui->maxRatesTableView).height () + slack, room / 2);
  ui->splitter->setSizes ({upper_height, std::max (room - upper_height, 0)});
}

void ipr_dialog::report (const Orvapi_error_t &error)
{
  // A job that can no longer be reached is told by the job's window, once;
  // the dialog only closes.
  if (means_job_lost (error.id ()))
    {
      // Only the first lost-job error is kept, since lost.ok () means none has been stored yet.
      if (lost.ok ())
        lost = error;
    }
  else
    show_error_description_box (this, error);
  close ();
}

void ipr_dialog::calc_mode_changed ()
{
  const Orvapi_error_t error = recalculate ();
  if (!error.ok ())
    report (error);
}

Orvapi_error_t ipr_dialog::recalculate ()
{
  // The lower model is replaced before the calculation and the upper one only after it succeeds. A
  // failed recalculation therefore leaves the curves empty while the earlier maximum rates stay.
  replace_model (ui->IPRTableView, &lower_model, this);
  const int mode = calc->mode_for (ui->calcModeComboBox->currentData ().toInt ());
  const Orvapi_error_t error = calc->calculate (mode, ipr_point_count);
  if (!error.ok ())
    return error;
  replace_model (ui->maxRatesTableView, &upper_model, this);
  fill_upper_model ();
  ui->maxRatesTableView->setModel (upper_model);
  fill_lower_model ();
  ui->IPRTableView->setModel (lower_model);
  // A phase without a curve adds no columns. The signal is connected to each new model, and the
  // old connection goes when replace_model deletes its model.
  const bool has_curves = lower_model->columnCount () > 0;
  if (has_curves)
    connect (lower_model, &QStandardItemModel::dataChanged, this, &ipr_dialog::ipr_table_data_changed);
  ui->IPRTableView->setVisible (has_curves);
  ui->IPRTableLabel->setVisible (has_curves);
  ui->maxRatesTableView->resizeColumnsToContents ();
  ui->IPRTableView->resizeColumnsToContents ();
  ui->IPRTableView->adjustSize ();
  return Orvapi_error_t ();
}

void ipr_dialog::fill_upper_model ()
{
  const int phases = calc->phase_count;
  const bool densities = !calc->sc_densities.empty ();
  const bool composition = !calc->composition.empty ();
  // For example, with densities and 3 components there are 1 + 1 + 3 = 5 rows, and the composition
  // rows start at row 2.
  const int rows = 1 + (densities ? 1 : 0) + (composition ? component_count : 0);
  upper_model->setColumnCount (phases);
  upper_model->setRowCount (rows);
  upper_model->setHeaderData (0, Qt::Vertical, "Max Rate", Qt::EditRole);
  if (densities)
    upper_model->setHeaderData (1, Qt::Vertical, "SC density", Qt::EditRole);
  const int first_component_row = densities ? 2 : 1;
  for (int c = 0; composition && c < component_count; ++c)
    {
      const QString name = component_names != nullptr ? text_of (component_names[c]) : QString ();
      upper_model->setHeaderData (first_component_row + c, Qt::Vertical, QString ("%1 composition").arg (name),
                                  Qt::EditRole);
    }
  for (int j = 0; j < phases; ++j)
    {
      const std::size_t slot = static_cast<std::size_t> (j);
      upper_model->setHeaderData (j, Qt::Horizontal, ipr_phase_name (calc->phases[slot]), Qt::EditRole);
      upper_model->setData (upper_model->index (0, j), calc->max_rates[slot], Qt::EditRole);
      if (densities)
        upper_model->setData (upper_model->index (1, j), calc->sc_densities[slot], Qt::EditRole);
      for (int c = 0; composition && c < component_count; ++c)
        upper_model->setData (upper_model->index (first_component_row + c, j),
                              calc->composition[slot * std::size_t (component_count) + std::size_t (c)], Qt::EditRole);
    }
}

void ipr_dialog::fill_lower_model ()
{
  const int points = calc->point_count;
  lower_model->setRowCount (points);
  int curve = 0;
  for (int j = 0; j < calc->phase_count; ++j)
    {
      if (!calc->has_curve (j))
        continue;
      const int phase = calc->phases[std::size_t (j)];
      // Curves are packed to the left and phases without a curve are skipped. For example, if only
      // slots 0 and 2 have curves, they fill columns 0–1 and 2–3.
      const int bhp_column = 2 * curve;
      const int rate_column = bhp_column + 1;
      lower_model->insertColumns (bhp_column, 2);
      lower_model->setHeaderData (bhp_column, Qt::Horizontal, "BHP");
      lower_model->setHeaderData (rate_column, Qt::Horizontal, rate_header (phase));
      // The phase is also kept under Qt::UserRole on the rate header.
      lower_model->setHeaderData (rate_column, Qt::Horizontal, phase, Qt::UserRole);
      // bhp_values and rate_values are indexed by phase slot j, not by curve number.
      const std::size_t first = std::size_t (j) * std::size_t (points);
      for (int k = 0; k < points; ++k)
        {
          QStandardItem *bhp = new QStandardItem;
          bhp->setData (calc->bhp_values[first + std::size_t (k)], Qt::EditRole);
          // BHP cells cannot be edited, while rate cells keep the default editable flags. Only
          // user edits to rates can start ipr_table_data_changed.
          bhp->setFlags (Qt::ItemIsSelectable | Qt::ItemIsEnabled);
          lower_model->setItem (k, bhp_column, bhp);
          QStandardItem *rate = new QStandardItem;
          rate->setData (calc->rate_values[first + std::size_t (k)], Qt::EditRole);
          lower_model->setItem (k, rate_column, rate);
        }
      ++curve;
    }
}

std::vector<int> ipr_dialog::curve_phase_slots () const
{
  // The order matches fill_lower_model, so entry c is the phase slot of columns 2c and 2c+1.
  std::vector<int> curve_slots;
  for (int j = 0; j < calc->phase_count; ++j)
    if (calc->has_curve (j))
      curve_slots.push_back (j);
  return curve_slots;
}

void ipr_dialog::ipr_table_data_changed (const QModelIndex &top_left, const QModelIndex &bottom_right)
{
  bool rate_changed = false;
  for (int column = top_left.column (); column <= bottom_right.column (); ++column)
    rate_changed = rate_changed || column % 2 == 1;
  if (!rate_changed)
    return;
  const std::vector<int> curve_slots = curve_phase_slots ();
  // The smaller of the two counts keeps both the column reads and the curve_slots reads in range.
  const int curves = std::min (lower_model->columnCount () / 2, static_cast<int> (curve_slots.size ()));
  const int points = calc->point_count;
  std::vector<double> rates (std::size_t (curves) * std::size_t (points), 0.0);
  for (int c = 0; c < curves; ++c)
    for (int k = 0; k < points; ++k)
      rates[std::size_t (c) * std::size_t (points) + std::size_t (k)] =
        lower_model->data (lower_model->index (k, 2 * c + 1)).toDouble ();
  const Orvapi_error_t error = calc->recompute_bhp (curve_slots.data (), curves, rates.data ());
  if (!error.ok ())
    report (error);
  // The BHP columns are rewritten even after a failure, from whatever bhp_values the calculator
  // then holds.
  write_bhp_columns ();
}

void ipr_dialog::write_bhp_columns ()
{
  const std::vector<int> curve_slots = curve_phase_slots ();
  const int points = calc->point_count;
  lower_model->setRowCount (points);
  const int curves = std::min (lower_model->columnCount () / 2, static_cast<int> (curve_slots.size ()));
  for (int c = 0; c < curves; ++c)
    for (int k = 0; k < points; ++k)
      lower_model->setData (
        lower_model->index (k, 2 * c),
        calc->bhp_values[std::size_t (curve_slots[std::size_t (c)]) * std::size_t (points) + std::size_t (k)],
        Qt::EditRole);
}
