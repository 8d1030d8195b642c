/*
 * Provides two read-only table models over a static_data_struct_t they do not own. The first shows
 * a name column and then one column for each property position listed in `shown`. The second is a
 * square matrix of binary interaction coefficients between components. In both, rows come from the
 * component names, and values are for the region last given to set_region, which repaints every
 * cell. A property position or region out of range gives an empty cell.
 */
#include "core/component_props_qmodel.h"

#include "core/api_text.h"

namespace
{
int component_count (const static_data_struct_t *data)
{
  return static_cast<int> (data->hydrocarbon_component_names.size ());
}

QVariant component_name (const static_data_struct_t *data, int component)
{
  if (component < 0 || component >= component_count (data))
    return QVariant ();
  return text_of (data->hydrocarbon_component_names[static_cast<std::size_t> (component)]);
}
bool region_exists (const static_data_struct_t *data, int region)
{
  return region >= 0 && region < data->eos_region_count;
}
} // namespace

void announce_all_cells_changed (QAbstractTableModel *model)
{
  const int rows = model->rowCount ();
  const int columns = model->columnCount ();
  // An empty table emits nothing, since its corner indexes would be invalid.
  if (rows > 0 && columns > 0)
    emit model->dataChanged (model->index (0, 0), model->index (rows - 1, columns - 1));
}

// Data and `shown` are held as pointers and read on each call, so both must outlive the model.
component_props_qmodel_t::component_props_qmodel_t (const static_data_struct_t *data, const QVector<int> *shown_,
                                                    QObject *parent)
  : QAbstractTableModel (parent), data_ (data), shown (shown_)
{
}

void component_props_qmodel_t::set_region (int region)
{
  current_region = region;
  announce_all_cells_changed (this);
}

int component_props_qmodel_t::rowCount (const QModelIndex &parent) const
{
  return parent.isValid () ? 0 : component_count (data_);
}

int component_props_qmodel_t::columnCount (const QModelIndex &parent) const
{
  return parent.isValid () ? 0 : 1 + static_cast<int> (shown->size ());
}

QVariant component_props_qmodel_t::data (const QModelIndex &index, int role) const
{
  if (role != Qt::DisplayRole
      || !checkIndex (index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return QVariant ();
  if (index.column () == 0)
    return component_name (data_, index.row ());
  // Column c shows the property at position shown[c-1]: with shown {3, 0}, column 1 shows kind 3
  // and column 2 kind 0.
  const int position = (*shown)[index.column () - 1];
  if (position < 0 || position >= data_->property_kind_count || !region_exists (data_, current_region))
    return QVariant ();
  // The row was already bounded by checkIndex against the component count.
  return data_->property_value (index.row (), position, current_region);
}

QVariant component_props_qmodel_t::headerData (int section, Qt::Orientation orientation, int role) const
{
  // Sections run from 0 to shown->size() inclusive, because column 0 is the name.
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > shown->size ())
    return QVariant ();
  if (section == 0)
    return QString ("Component Name");
  const int position = (*shown)[section - 1];
  if (position < 0 || position >= data_->property_kind_count)
    return QString ();
  return component_property_name (data_->property_kinds[static_cast<std::size_t> (position)]);
}

bics_qmodel_t::bics_qmodel_t (const static_data_struct_t *data, QObject *parent)
  : QAbstractTableModel (parent), data_ (data)
{
}

void bics_qmodel_t::set_region (int region)
{
  current_region = region;
  announce_all_cells_changed (this);
}

int bics_qmodel_t::rowCount (const QModelIndex &parent) const
{
  return parent.isValid () ? 0 : component_count (data_);
}

int bics_qmodel_t::columnCount (const QModelIndex &parent) const
{
  return parent.isValid () ? 0 : component_count (data_);
}

QVariant bics_qmodel_t::data (const QModelIndex &index, int role) const
{
  if (role != Qt::DisplayRole
      || !checkIndex (index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return QVariant ();
  // Region is checked here; row and column were bounded by checkIndex against the component count.
  if (!region_exists (data_, current_region))
    return QVariant ();
  return data_->binary_interaction_coefficient (index.row (), index.column (), current_region);
}

QVariant bics_qmodel_t::headerData (int section, Qt::Orientation, int role) const
{
  return role == Qt::DisplayRole ? component_name (data_, section) : QVariant ();
}
