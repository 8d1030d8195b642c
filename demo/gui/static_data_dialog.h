#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

#include "core/component_props_qmodel.h"
#include "core/static_data_struct.h"

namespace Ui
{
class staticDataDialog;
}

// The job's static model data, shown (modeless) as often as the user asks:
// model type, unit system, phases, PVT regions, and either the black-oil
// surface densities of a chosen PVT region or, for a compositional model,
// the component property table and the binary interaction coefficients of a
// chosen EOS region, the EOS type and the water surface density. A region
// count of 0 shows nothing for that region. The dialog shows data loaded
// before (the open job's, not owned; it outlives the dialog) and changes
// nothing in it: the only input it takes is the choice of shown
// properties. It owns its form and its models. The phases are named as
// the model has them ("All Phases Presented", "Water-Oil Model", "Oil-Gas
// Model", ...). The choice of shown properties holds a use of the window
// above the dialog (window_use.h) while it runs. GUI thread.
class static_data_dialog_t : public QDialog
{
  Q_OBJECT

public:
  // Makes no call: form, combo box items, window title "Static Model Data -
  // <model path>", and the dialog laid out for data (without showing it),
  // sized to what it shows within the screen.
  static_data_dialog_t (const static_data_struct_t &data, const QString &model_path, QWidget *parent = nullptr);
  ~static_data_dialog_t () override;

  const static_data_struct_t &shown_data () const { return data; }
  const QVector<int> &shown_props () const { return shown; }
  component_props_qmodel_t *component_props_model () const { return props_model; }
  bics_qmodel_t *bics_model () const { return bics; }
  // Takes a new list of shown kind positions and resets the property table.
  void set_shown_props (const QVector<int> &positions);

public slots:
  void black_oil_densities__pvt_check_box_value_changed ();
  void compos__eos_region_changed ();
  void compos__pvt_region_changed ();
  void shown_props_configuration_requested ();

private:
  void fill_combo_boxes ();
  void show_summary ();
  void set_up_compositional ();
  void set_up_black_oil ();

  const static_data_struct_t &data;
  Ui::staticDataDialog *ui;
  QVector<int> shown;
  component_props_qmodel_t *props_model = nullptr;
  bics_qmodel_t *bics = nullptr;
};

// The load of the static data at the job's first pause, before the dialog
// is made, through the job's requester: the first failure (ok when data is
// loaded); data keeps what came before a failure.
Orvapi_error_t load_static_data (static_data_struct_t *data, Orvapi_static_data_requester_t *requester);

// The same, reporting a failure in a warning box over parent (title
// "Error", text "Error: <description>"): true when data is loaded.
bool load_static_data_or_report (static_data_struct_t *data, static_data_access_t *requester, QWidget *parent);
bool load_static_data_or_report (static_data_struct_t *data, Orvapi_static_data_requester_t *requester,
                                 QWidget *parent);
