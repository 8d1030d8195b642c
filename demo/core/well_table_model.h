#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <vector>

#include "core/well_data_struct.h"

// The well table: one row per well, one column per shown item (positions in
// the item list). Display role: texts for statuses and injected phases,
// numbers for regions and values; an empty cell where the last refresh got
// no value. Qt::UserRole gives the row's well index in every column. Vertical
// headers are well names, horizontal ones the shown items' display names.
// load and refresh reset the model, so views never show a half-fetched
// table. A table model: rowCount and columnCount are 0 under a valid parent.
// GUI thread.
class well_table_model : public QAbstractTableModel, public well_data_struct_t
{
  Q_OBJECT

public:
  well_table_model (well_data_access_t *requester, int math_model_type, int component_count,
                    const Orvapi_string *component_names, QObject *parent = nullptr);
  well_table_model (Orvapi_well_data_requester_t *requester, int math_model_type, int component_count,
                    const Orvapi_string *component_names, QObject *parent = nullptr);

  // load of the data, then the default columns (Status, Water Rate, Oil Rate,
  // Water Total, Oil Total, BHP) on success.
  Orvapi_error_t load ();
  Orvapi_error_t refresh ();

  QStringList item_display_names () const;
  const QList<int> &shown_items () const { return shown; }
  // Positions outside the item list are dropped.
  void set_shown_items (const QList<int> &positions);
  // Copies of the statuses and injected phases of the last refresh.
  void copy_statuses_and_phases (std::vector<int> *statuses, std::vector<int> *phases) const;

  int rowCount (const QModelIndex &parent = QModelIndex ()) const override;
  int columnCount (const QModelIndex &parent = QModelIndex ()) const override;
  QVariant data (const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData (int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  QVariant cell_value (int row, const well_param_item &item) const;
  void make_default_columns ();

  QList<int> shown;
};
