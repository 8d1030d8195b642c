/*
 * Turns the well data that well_data_struct_t loads and refreshes into a Qt table with one row per
 * well and one column per entry of shown, where each entry is a position in items. load and
 * refresh wrap the base class's fetch in a model reset, and load also rebuilds shown from a fixed
 * list of defaults. data and headerData both map a column through shown to an item. cell_value
 * then picks the stored array and offset for that item's type. load clears shown before it
 * fetches, so a column never points into the item list of an earlier load.
 */
#include "core/well_table_model.h"

#include "core/api_text.h"

well_table_model::well_table_model (well_data_access_t *requester_, int math_model_type_, int component_count_,
                                    const Orvapi_string *component_names_, QObject *parent)
  : QAbstractTableModel (parent), well_data_struct_t (requester_, math_model_type_, component_count_, component_names_)
{
}

well_table_model::well_table_model (Orvapi_well_data_requester_t *requester_, int math_model_type_,
                                    int component_count_, const Orvapi_string *component_names_, QObject *parent)
  : QAbstractTableModel (parent), well_data_struct_t (requester_, math_model_type_, component_count_, component_names_)
{
}

Orvapi_error_t well_table_model::load ()
{
  // The reset wraps the whole fetch. Views drop their indexes before shown and the base arrays
  // change, and they ask for rowCount and columnCount again at the end.
  beginResetModel ();
  // shown is cleared even when the load fails, which leaves a table with no columns. Old positions
  // could otherwise point past a new, shorter item list.
  shown.clear ();
  const Orvapi_error_t error = well_data_struct_t::load ();
  if (error.ok ())
    make_default_columns ();
  endResetModel ();
  return error;
}

Orvapi_error_t well_table_model::refresh ()
{
  beginResetModel ();
  // Unlike load, this keeps shown, so the same columns show the refreshed values.
  const Orvapi_error_t error = well_data_struct_t::refresh ();
  endResetModel ();
  return error;
}

void well_table_model::make_default_columns ()
{
  // Each default is matched by a probe that carries only type and well_parameter. A default with
  // no matching item is skipped, so shown can get fewer than six columns. Columns follow the order
  // of this list, not the order of the item list.
  const struct
  {
    int type;
    Orvapi_well_parameter_t parameter;
  } defaults[] = {
    {WELL_ITEM_STATUS, ORVN_API_WELL_PARAMETER__INVALID},
    {WELL_ITEM_WELL_PARAMETER, ORVN_API_WELL_PARAMETER__WATER_RATE},
    {WELL_ITEM_WELL_PARAMETER, ORVN_API_WELL_PARAMETER__OIL_RATE},
    {WELL_ITEM_WELL_PARAMETER, ORVN_API_WELL_PARAMETER__ACCUM_WATER_RATE},
    {WELL_ITEM_WELL_PARAMETER, ORVN_API_WELL_PARAMETER__ACCUM_OIL_RATE},
    {WELL_ITEM_WELL_PARAMETER, ORVN_API_WELL_PARAMETER__BHP},
  };
  for (const auto &wanted : defaults)
    {
      well_param_item probe;
      probe.type = wanted.type;
      probe.well_parameter = wanted.parameter;
      // The first matching position wins. For example, if the list has no accumulated water item,
      // shown gets five entries and BHP becomes column 4.
      for (int position = 0; position < item_count; ++position)
        if (items[static_cast<std::size_t> (position)].same_item (probe))
          {
            shown.append (position);
            break;
          }
    }
}

QStringList well_table_model::item_display_names () const
{
  return well_item_display_names (items, component_names.data (), static_cast<int> (component_names.size ()));
}

void well_table_model::set_shown_items (const QList<int> &positions)
{
  beginResetModel ();
  shown.clear ();
  // The caller's order and any duplicates are kept; only positions out of range are dropped. For
  // example, {3, -1, 3, 99} with item_count 10 gives the columns {3, 3}.
  for (const int position : positions)
    if (position >= 0 && position < item_count)
      shown.append (position);
  endResetModel ();
}

void well_table_model::copy_statuses_and_phases (std::vector<int> *statuses, std::vector<int> *phases) const
{
  *statuses = well_statuses;
  *phases = well_injector_phases;
}

int well_table_model::rowCount (const QModelIndex &parent) const
{
  return parent.isValid () ? 0 : well_count;
}

int well_table_model::columnCount (const QModelIndex &parent) const
{
  return parent.isValid () ? 0 : static_cast<int> (shown.size ());
}

QVariant well_table_model::data (const QModelIndex &index, int role) const
{
  // checkIndex with IndexIsValid also checks that the row is below rowCount and the column below
  // columnCount, so shown[index.column ()] below stays in range.
  if (!checkIndex (index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return QVariant ();
  // Qt::UserRole gives the row number, which is the well index, whatever the column.
  if (role == Qt::UserRole)
    return index.row ();
  if (role != Qt::DisplayRole)
    return QVariant ();
  return cell_value (index.row (), items[static_cast<std::size_t> (shown[index.column ()])]);
}

QVariant well_table_model::cell_value (int row, const well_param_item &item) const
{
  const std::size_t well = static_cast<std::size_t> (row);
  // The values are stored well by well, count per well. For example, with count 5, well 2 and
  // value_index 3 the cell reads element 13. If the group was not fetched, the cell is empty.
  auto value_of = [&] (value_group_t group, const std::vector<double> &values, int count) -> QVariant {
    if (!has_values (group))
      return QVariant ();
    return values[well * static_cast<std::size_t> (count) + static_cast<std::size_t> (item.value_index)];
  };
  switch (item.type)
    {
    case WELL_ITEM_STATUS:
      // Each type checks its own group with has_values before indexing. A group the last refresh
      // did not get gives an empty cell, and its vector is not read.
      return has_values (GROUP_STATUSES) ? QVariant (well_status_text (well_statuses[well])) : QVariant ();
    case WELL_ITEM_PVT_REGION:
      return has_values (GROUP_PVT_REGIONS) ? QVariant (pvt_regions[well]) : QVariant ();
    case WELL_ITEM_EOS_REGION:
      return has_values (GROUP_EOS_REGIONS) ? QVariant (eos_regions[well]) : QVariant ();
    case WELL_ITEM_INJECTED_PHASE:
      return has_values (GROUP_PHASES) ? QVariant (injected_phase_text (well_injector_phases[well])) : QVariant ();
    case WELL_ITEM_WELL_PARAMETER:
      return value_of (GROUP_PARAMS, param_values, param_count);
    case WELL_ITEM_COMPONENT_PARAMETER:
      return value_of (GROUP_COMPONENTS, component_values, component_item_count);
    case WELL_ITEM_MNEMONIC:
      return value_of (GROUP_MNEMONICS, mnemonic_values, mnemonic_count);
    default:
      return QVariant ();
    }
}

QVariant well_table_model::headerData (int section, Qt::Orientation orientation, int role) const
{
  // Only display text is given. A negative section is turned away here, before it is cast to
  // size_t.
  if (role != Qt::DisplayRole || section < 0)
    return QVariant ();
  if (orientation == Qt::Vertical)
    return section < well_count ? QVariant (text_of (well_names[static_cast<std::size_t> (section)])) : QVariant ();
  if (section >= static_cast<int> (shown.size ()))
    return QVariant ();
  const well_param_item &item = items[static_cast<std::size_t> (shown[section])];
  // A horizontal section goes through shown to the item, and the item's display name is built from
  // the stored component names.
  return well_item_display_name (item, component_names.data (), static_cast<int> (component_names.size ()));
}
