#pragma once

#include <QSortFilterProxyModel>

#include <vector>

// Keeps the rows of the wells whose flag is set: a source row is shown when
// its value in column 0 under filter_role is an integer w with
// 0 <= w < flag count and flags[w] != 0. No flags: no rows. GUI thread.
class well_table_filter_model : public QSortFilterProxyModel
{
  Q_OBJECT

public:
  explicit well_table_filter_model (int filter_role, QObject *parent = nullptr);

  // Copies count flags (count < 0 counts as 0) and re-filters.
  void set_selected_wells (const int *flags, int count);

  int filter_role = Qt::UserRole;

protected:
  bool filterAcceptsRow (int source_row, const QModelIndex &source_parent) const override;

private:
  std::vector<int> flags;
};
