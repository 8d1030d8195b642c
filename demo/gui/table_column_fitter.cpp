/*
 * Remembers the widths the user drags on the header and puts them back in fit, fitting every other
 * column to its contents. A press and a release on the header's viewport mark the start and end of
 * a drag.
 */
#include "gui/table_column_fitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

// Parented to the header, so it is deleted along with it.
table_column_fitter_t::table_column_fitter_t (QTableView *view_) : QObject (view_->horizontalHeader ()), view (view_)
{
  QHeaderView *header = view->horizontalHeader ();
  header->viewport ()->installEventFilter (this);
  connect (header, &QHeaderView::sectionResized, this, &table_column_fitter_t::section_resized);
  // A double-click on a column's edge fits it to its contents again.
  connect (header, &QHeaderView::sectionHandleDoubleClicked, this,
           [this] (int column) { user_widths.remove (column); });
}

void table_column_fitter_t::fit ()
{
  QHeaderView *header = view->horizontalHeader ();
  for (int column = 0; column < header->count (); ++column)
    if (const int width = user_width (column); width >= 0)
      header->resizeSection (column, width);
    else
      view->resizeColumnToContents (column);
}

bool table_column_fitter_t::eventFilter (QObject *watched, QEvent *event)
{
  if (event->type () == QEvent::MouseButtonPress)
    dragging = true;
  else if (event->type () == QEvent::MouseButtonRelease)
    dragging = false;
  // The event is passed on and never consumed.
  return QObject::eventFilter (watched, event);
}

void table_column_fitter_t::section_resized (int column, int, int new_size)
{
  // Resizes outside a drag, such as fit's own, are not recorded.
  if (dragging)
    user_widths[column] = new_size;
}
