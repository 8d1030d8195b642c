#pragma once

#include <QDialog>
#include <QModelIndex>

#include <memory>
#include <vector>

#include "core/ipr_calculator.h"

class QStandardItemModel;
namespace Ui
{
class IPRDialog;
}

// Modal view of one well's inflow performance: the upper table gives the
// maximal rate of each phase considered (with its surface density and
// composition where the job gives them), the lower one an IPR curve (BHP,
// rate) per phase above its threshold. Editing a rate asks the job for the
// BHP of every curve at the edited rates, in one call. For a well that is
// neither producer nor injector the user picks production or the injected
// phase. The dialog opens sized to show its tables whole, within the
// screen, and closes with its Close button. Failures are reported in a
// warning box, after which the dialog is asked to close; a failure that
// says the job can no longer be reached (means_job_lost) is not reported
// but kept (lost_job) for the job's window to tell, and the dialog closes
// (during construction, before it is shown, a close has no effect: the
// caller runs no dialog whose lost_job is set). All calls block on the GUI
// thread.
class ipr_dialog : public QDialog
{
  Q_OBJECT

public:
  // requester, component_names (component_count of them) and api_version are
  // not owned and outlive the dialog.
  ipr_dialog (well_data_access_t *requester, int well_index, const char *well_name, Orvapi_well_status_t initial_status,
              Orvapi_phase_t well_phase, int component_count, const Orvapi_string *component_names,
              Orvapi_version_t *api_version, Orvapi_unit_system_t unit_system, QWidget *parent = nullptr);
  // The same over the job's requester, through an adapter the dialog owns.
  ipr_dialog (Orvapi_well_data_requester_t *requester, int well_index, const char *well_name,
              Orvapi_well_status_t initial_status, Orvapi_phase_t well_phase, int component_count,
              const Orvapi_string *component_names, Orvapi_version_t *api_version, Orvapi_unit_system_t unit_system,
              QWidget *parent = nullptr);
  ~ipr_dialog () override;

  const ipr_calculator &calculator () const { return *calc; }
  QStandardItemModel *max_rates_model () const { return upper_model; }
  QStandardItemModel *ipr_model () const { return lower_model; }
  // The first failure that found the job lost; ok while none did.
  const Orvapi_error_t &lost_job () const { return lost; }

public slots:
  void ipr_table_data_changed (const QModelIndex &top_left, const QModelIndex &bottom_right);
  void calc_mode_changed ();

protected:
  void showEvent (QShowEvent *event) override;

private:
  void construct (const char *well_name);
  Orvapi_error_t recalculate ();
  void fill_upper_model ();
  void fill_lower_model ();
  void write_bhp_columns ();
  // Sizes the dialog and its splitter to the tables (at construction).
  void fit_to_tables ();
  std::vector<int> curve_phase_slots () const;
  void report (const Orvapi_error_t &error);

  std::unique_ptr<well_data_access_t> owned_access;
  Ui::IPRDialog *ui;
  std::unique_ptr<ipr_calculator> calc;
  bool splitter_fitted = false;
  int component_count;
  const Orvapi_string *component_names;
  QStandardItemModel *upper_model = nullptr;
  QStandardItemModel *lower_model = nullptr;
  Orvapi_error_t lost;
};
