/*
 * Proxy that shows a source row only when its well index, read under filter_role in column 0, has
 * a nonzero flag.
 */
#include "core/well_table_filter_model.h"

well_table_filter_model::well_table_filter_model (int filter_role_, QObject *parent)
  : QSortFilterProxyModel (parent), filter_role (filter_role_)
{
}

void well_table_filter_model::set_selected_wells (const int *flags_, int count)
{
  if (count < 0 || flags_ == nullptr)
    count = 0;
  flags.assign (flags_, flags_ + count);
  // Re-runs filterAcceptsRow over every row with the new flags.
  invalidateFilter ();
}

bool well_table_filter_model::filterAcceptsRow (int source_row, const QModelIndex &source_parent) const
{
  // With no flags every row is hidden, as is a row whose value isn't an integer or falls outside
  // the flags.
  if (flags.empty () || sourceModel () == nullptr)
    return false;
  const QVariant value = sourceModel ()->data (sourceModel ()->index (source_row, 0, source_parent), filter_role);
  bool converted = false;
  const int well = value.toInt (&converted);
  return converted && well >= 0 && static_cast<std::size_t> (well) < flags.size ()
         && flags[static_cast<std::size_t> (well)] != 0;
}
