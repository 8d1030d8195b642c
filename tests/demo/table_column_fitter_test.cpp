// The well table's column fitting: after a model reset (a refresh) every
// column is as wide as its header and values again; a column the user
// dragged keeps its width until a double-click on its edge fits it again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <algorithm>

#include "gui/table_column_fitter.h"

namespace
{
void fill (QStandardItemModel &model, const QString &value)
{
  model.clear (); // resets the model, as a refresh of the well table does
  model.setHorizontalHeaderLabels ({"Status", "BHP"});
  for (int row = 0; row < 3; ++row)
    {
      model.setItem (row, 0, new QStandardItem ("PRODUCER"));
      model.setItem (row, 1, new QStandardItem (value));
    }
}

bool fits (QTableView &view, int column)
{
  const QAbstractItemView &cells = view; // the table's own hint, protected in QTableView
  const int wanted = std::max (cells.sizeHintForColumn (column), view.horizontalHeader ()->sectionSizeHint (column));
  return view.columnWidth (column) >= wanted;
}

// Drags the right edge of a column by dx, as a user does.
void drag_edge (QTableView &view, int column, int dx)
{
  QHeaderView *header = view.horizontalHeader ();
  const int edge = header->sectionViewportPosition (column) + header->sectionSize (column) - 1;
  const QPoint from (edge, header->height () / 2);
  QTest::mousePress (header->viewport (), Qt::LeftButton, {}, from);
  // QTest's widget mouseMove moves the cursor; a drag needs the button held.
  for (const int step : {dx / 2, dx})
    {
      const QPoint at = from + QPoint (step, 0);
      QMouseEvent move (QEvent::MouseMove, at, header->viewport ()->mapToGlobal (at), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
      QApplication::sendEvent (header->viewport (), &move);
    }
  QTest::mouseRelease (header->viewport (), Qt::LeftButton, {}, from + QPoint (dx, 0));
}
} // namespace

TEST (table_column_fitter, refits_after_a_reset_and_keeps_a_dragged_width)
{
  QStandardItemModel model;
  fill (model, "310");
  QTableView view;
  view.resize (800, 300);
  view.setModel (&model);
  table_column_fitter_t fitter (&view);
  view.show ();
  ASSERT_TRUE (QTest::qWaitForWindowExposed (&view));
  fitter.fit ();
  const int narrow = view.columnWidth (1);
  EXPECT_TRUE (fits (view, 0));
  EXPECT_TRUE (fits (view, 1));

  // A refresh with wider values: the reset puts the default width back,
  // the fit makes room for the values.
  fill (model, "123456789.123456");
  EXPECT_FALSE (fits (view, 1));
  fitter.fit ();
  EXPECT_TRUE (fits (view, 1));
  EXPECT_GT (view.columnWidth (1), narrow);

  // The user's own width of a column outlives refreshes; the others fit.
  const int status_width = view.columnWidth (0);
  drag_edge (view, 0, 60);
  ASSERT_EQ (view.columnWidth (0), status_width + 60);
  EXPECT_EQ (fitter.user_width (0), status_width + 60);
  EXPECT_EQ (fitter.user_width (1), -1);
  fill (model, "7");
  fitter.fit ();
  EXPECT_EQ (view.columnWidth (0), status_width + 60);
  EXPECT_TRUE (fits (view, 1));
  EXPECT_LT (view.columnWidth (1), narrow + 1); // a narrower value: the column follows

  // A double-click on its edge fits it again, also after the next refresh.
  QHeaderView *header = view.horizontalHeader ();
  const QPoint edge (header->sectionViewportPosition (0) + header->sectionSize (0) - 1, header->height () / 2);
  QTest::mouseDClick (header->viewport (), Qt::LeftButton, {}, edge);
  EXPECT_EQ (fitter.user_width (0), -1);
  fill (model, "7");
  fitter.fit ();
  EXPECT_EQ (view.columnWidth (0), status_width);

  // Other columns: the dragged widths are forgotten.
  drag_edge (view, 1, 40);
  EXPECT_NE (fitter.user_width (1), -1);
  fitter.forget_user_widths ();
  fitter.fit ();
  EXPECT_TRUE (fits (view, 1));
  EXPECT_EQ (fitter.user_width (1), -1);
}
