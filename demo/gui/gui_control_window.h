#pragma once

#include <QString>
#include <QWidget>

#include <memory>

#include "core/document_access.h"

class QTimer;
namespace Ui
{
class gui_control_window;
}

// A small top-level window over one graphical document opened for
// calculation: shows the document's state every 700 ms (job_state_text; a
// state without text leaves the label as it is), and starts and
// pauses its simulation. Closing the window (or a failed state request, after
// one warning) asks the document to close and frees it; from then on the
// window makes no call. The window is not deleted by its close unless its
// owner sets Qt::WA_DeleteOnClose. GUI thread.
class gui_control_window : public QWidget
{
  Q_OBJECT

public:
  // Takes over the document; shows the title (the model's path).
  gui_control_window (std::unique_ptr<document_access_t> document, const QString &title);
  ~gui_control_window () override;

  bool holds_document () const { return document != nullptr; }

private slots:
  void start_clicked ();
  void pause_clicked ();
  void update_status ();

protected:
  void closeEvent (QCloseEvent *event) override;

private:
  Ui::gui_control_window *ui;
  std::unique_ptr<document_access_t> document;
  QTimer *status_timer;
};
