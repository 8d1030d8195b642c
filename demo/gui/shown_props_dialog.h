#pragma once

#include <QDialog>
#include <QStringList>
#include <QVector>

class QStandardItemModel;
namespace Ui
{
class shownPropsDialog;
}

// Modal check list of named items: the user picks which are shown. Row r
// is checked when r is in the given list; read_back gives the checked rows
// in row order. Each caller gives its own title (the text of the button
// that opens it); the dialog is sized to its list within the screen. GUI
// thread.
class shown_props_dialog_t : public QDialog
{
  Q_OBJECT

public:
  shown_props_dialog_t (const QString &title, const QStringList &names, const QVector<int> &shown,
                        QWidget *parent = nullptr);
  ~shown_props_dialog_t () override;

  // Clears *shown and appends every checked row, in row order.
  void read_back (QVector<int> *shown) const;
  // The check list, for callers that drive the dialog.
  QStandardItemModel *items_model () const { return model; }

private:
  Ui::shownPropsDialog *ui;
  QStandardItemModel *model;
};
