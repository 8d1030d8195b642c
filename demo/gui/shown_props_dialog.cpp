/*
 * Fills a one-column model with a checkable, read-only row per name, checks the rows the given
 * list names, and reads the checked rows back once the user has closed the dialog.
 */
#include "gui/shown_props_dialog.h"

#include <QStandardItemModel>

#include "gui/window_fit.h"
#include "ui_shown_props_dialog.h"

shown_props_dialog_t::shown_props_dialog_t (const QString &title, const QStringList &names, const QVector<int> &shown,
                                            QWidget *parent)
  : QDialog (parent), ui (new Ui::shownPropsDialog), model (new QStandardItemModel (names.size (), 1, this))
{
  ui->setupUi (this);
  setWindowTitle (title);
  for (int row = 0; row < names.size (); ++row)
    {
      QStandardItem *item = new QStandardItem (names[row]);
      item->setCheckable (true);
      item->setEditable (false);
      // A row is checked when its index appears anywhere in shown; entries past the last row match
      // no row.
      item->setCheckState (shown.contains (row) ? Qt::Checked : Qt::Unchecked);
      model->setItem (row, 0, item);
    }
  ui->availablePropsListView->setModel (model);
  fit_window_to_content (this, {ui->availablePropsListView}, {0.9, 0.8});
}

shown_props_dialog_t::~shown_props_dialog_t ()
{
  delete ui;
}

void shown_props_dialog_t::read_back (QVector<int> *shown) const
{
  shown->clear ();
  for (int row = 0; row < model->rowCount (); ++row)
    if (model->item (row, 0)->checkState () == Qt::Checked)
      shown->append (row);
}
