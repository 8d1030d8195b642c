#pragma once

// Answers the modal boxes and dialogs that the code under test opens with
// exec (which would otherwise wait for a user): while it lives, every 10 ms
// it records each visible message box (title, text, text format), hands it
// to on_box when set, and closes it with Ok (after box_delay_ms), and hands
// each other visible modal dialog to on_dialog (which must close it) or
// rejects it.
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
  // How long a message box stays open before it is answered.
  int box_delay_ms = 0;
  std::function<void (QDialog *)> on_dialog;
  // Sees each message box just before it is closed (to picture it).
  std::function<void (QMessageBox *)> on_box;

private:
  void look ()
  {
    for (QWidget *widget : QApplication::topLevelWidgets ())
      {
        if (!widget->isVisible () || !widget->isModal ())
          continue;
        if (auto *box = qobject_cast<QMessageBox *> (widget))
          {
            // Left open for box_delay_ms first (10 ms a look).
            const int looks = box->property ("modal_watcher_looks").toInt () + 1;
            box->setProperty ("modal_watcher_looks", looks);
            if (looks * 10 < box_delay_ms)
              continue;
            boxes.push_back ({box->windowTitle (), box->text (), box->textFormat ()});
            if (on_box)
              on_box (box);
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
