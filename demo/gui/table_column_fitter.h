#pragma once

#include <QMap>
#include <QObject>

class QTableView;

// Keeps a table view's columns as wide as what they show. fit () sizes
// every column to its contents (its header and the rows in view), except a
// column the user has dragged to a width of its own, which gets that width
// back (a model reset puts every column back to the default width, so fit
// runs after every refresh). forget_user_widths () drops the dragged widths
// when the columns change meaning. The fitter is a child of the view's
// header and watches its mouse to tell a drag from the program's own
// resizing. GUI thread.
class table_column_fitter_t : public QObject
{
  Q_OBJECT

public:
  explicit table_column_fitter_t (QTableView *view);

  void fit ();
  void forget_user_widths () { user_widths.clear (); }
  // The column's dragged width, or -1.
  int user_width (int column) const { return user_widths.value (column, -1); }

protected:
  bool eventFilter (QObject *watched, QEvent *event) override;

private:
  void section_resized (int column, int old_size, int new_size);

  QTableView *view;
  bool dragging = false;
  QMap<int, int> user_widths;
};
