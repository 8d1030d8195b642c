#pragma once

// Answers the modal boxes and dialogs that the code under test opens with
// exec (which would otherwise wait for a user): while it lives, every 10 ms
// it records each visible message box (title, text, text format) and closes
// it with Ok, and hands each other visible modal dialog to on_dialog (which
// must close it) or rejects it.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <vector>

struct seen_box
{
  QString title;
  QString text;
  Qt::TextFormat format;
};

class modal_watcher
{
public:
  modal_watcher ()
  {
    QObject::connect (&timer, &QTimer::timeout, [this] { look (); });
    timer.start (10);
  }

  std::vector<seen_box> boxes;
  std::function<void (QDialog *)> on_dialog;

private:
  void look ()
  {
    for (QWidget *widget : QApplication::topLevelWidgets ())
      {
        if (!widget->isVisible () || !widget->isModal ())
          continue;
        if (auto *box = qobject_cast<QMessageBox *> (widget))
          {
            boxes.push_back ({box->windowTitle (), box->text (), box->textFormat ()});
            box->done (QMessageBox::Ok);
          }
        else if (auto *dialog = qobject_cast<QDialog *> (widget))
          {
            if (on_dialog)
              on_dialog (dialog);
            else
              dialog->reject ();
          }
      }
  }

  QTimer timer;
};
