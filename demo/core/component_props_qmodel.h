#pragma once

#include <QAbstractTableModel>
#include <QVector>

#include "core/static_data_struct.h"

// Read-only table of the hydrocarbon components' properties in one EOS
// region: column 0 the component name, column c > 0 the kind at position
// shown[c - 1] of the data's kind list. Reads the static data and the shown
// list through pointers (not owned; both outlive the model), so a change of
// the shown list is seen at the next reset. A table model: 0 rows and
// columns under a valid parent. GUI thread.
class component_props_qmodel_t : public QAbstractTableModel
{
  Q_OBJECT

public:
  component_props_qmodel_t (const static_data_struct_t *data, const QVector<int> *shown, QObject *parent = nullptr);

  // EOS region from 0; every cell is announced changed.
  void set_region (int region);
  int region () const { return current_region; }
  // Runs change (which changes the shown list) inside a model reset.
  template <class F>
  void reset_columns (F change)
  {
    beginResetModel ();
    change ();
    endResetModel ();
  }

  int rowCount (const QModelIndex &parent = QModelIndex ()) const override;
  int columnCount (const QModelIndex &parent = QModelIndex ()) const override;
  QVariant data (const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData (int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  const static_data_struct_t *data_;
  const QVector<int> *shown;
  int current_region = 0;
};

// Read-only square table of the binary interaction coefficients of one EOS
// region; both headers are the hydrocarbon component names. Same contract as
// above.
class bics_qmodel_t : public QAbstractTableModel
{
  Q_OBJECT

public:
  explicit bics_qmodel_t (const static_data_struct_t *data, QObject *parent = nullptr);

  void set_region (int region);
  int region () const { return current_region; }

  int rowCount (const QModelIndex &parent = QModelIndex ()) const override;
  int columnCount (const QModelIndex &parent = QModelIndex ()) const override;
  QVariant data (const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData (int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  const static_data_struct_t *data_;
  int current_region = 0;
};

// Announces every cell of a table model changed (nothing for an empty one).
void announce_all_cells_changed (QAbstractTableModel *model);
