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

// The job's static model data, loaded once by setup and shown (modeless) as
// often as the user asks: model type, unit system, phases, PVT regions, and
// either the black-oil surface densities of a chosen PVT region or, for a
// compositional model, the component property table and the binary
// interaction coefficients of a chosen EOS region, the EOS type and the
// water surface density. A region count of 0 shows nothing for that region.
// The dialog owns its form and its models; the static data part is read by
// the job window and the well dialogs. GUI thread.
class static_data_dialog_t : public QDialog, public static_data_struct_t
{
  Q_OBJECT

public:
  // Makes no call: initial values, form, combo box items, window title
  // "Static Model Data - <model path>".
  explicit static_data_dialog_t (const QString &model_path, QWidget *parent = nullptr);
  ~static_data_dialog_t () override;

  // Loads the data and lays the dialog out (without showing it), sized to
  // what it shows within the screen: 0; or reports the failure in a
  // warning box and returns -1.
  int setup (static_data_access_t *requester);
  int setup (Orvapi_static_data_requester_t *requester);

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

  Ui::staticDataDialog *ui;
  QVector<int> shown;
  component_props_qmodel_t *props_model = nullptr;
  bics_qmodel_t *bics = nullptr;
};
