/*
 * Drives one document with a timer and two buttons. The timer asks for the state every
 * status_interval_ms, and the buttons forward to run and pause without checking the result. A null
 * document turns every slot into a no-op. The document is null either because it was passed in as
 * null or because closeEvent reset it, and this is what keeps the window inert after it closes.
 */
#include "gui/gui_control_window.h"

#include <QCloseEvent>
#include <QDebug>
#include <QTimer>

#include "core/api_text.h"
#include "core/job_state_text.h"
#include "gui/message_boxes.h"
#include "ui_gui_control_window.h"

namespace
{
constexpr int status_interval_ms = 700;
}

gui_control_window::gui_control_window (std::unique_ptr<document_access_t> document_, const QString &title)
  : ui (new Ui::gui_control_window), document (std::move (document_))
{
  ui->setupUi (this);
  setWindowTitle (title);
  connect (ui->startButton, &QPushButton::clicked, this, &gui_control_window::start_clicked);
  connect (ui->pauseButton, &QPushButton::clicked, this, &gui_control_window::pause_clicked);

  // The timer starts even when there is no document; in that case update_status returns at once.
  status_timer = new QTimer (this);
  status_timer->setInterval (status_interval_ms);
  status_timer->start ();
  connect (status_timer, &QTimer::timeout, this, &gui_control_window::update_status);

  if (!document)
    return;
  // The process id is only logged. A failure here warns but keeps the window open, unlike a failed
  // state request.
  unsigned process_id = 0;
  const Orvapi_error_t error = document->process_identifier (&process_id);
  if (error.ok ())
    qDebug () << "graphical document process id:" << process_id;
  else
    show_warning_box (this, "Warning", description_of (error));
}

gui_control_window::~gui_control_window ()
{
  delete ui;
}

void gui_control_window::start_clicked ()
{
  if (document)
    (void) document->run_simulation (); // outside calculation mode the document refuses; nothing to show
}

void gui_control_window::pause_clicked ()
{
  if (document)
    (void) document->pause_simulation (); // as for start
}

void gui_control_window::update_status ()
{
  if (!document)
    return;
  Orvapi_job_state_t state = ORVN_STATE_INVALID;
  const Orvapi_error_t error = document->state (&state);
  if (error.ok ())
    {
      const QString text = job_state_text (state);
      // A state with no text leaves the earlier label in place.
      if (!text.isEmpty ())
        ui->statusLabel->setText (text);
      return;
    }
  // No tick may come while the box is open: each would stack another box.
  status_timer->stop ();
  show_warning_box (this, "Warning", description_of (error));
  // close goes through closeEvent, which stops the timer again, asks the document to close and
  // frees it.
  close ();
}

void gui_control_window::closeEvent (QCloseEvent *event)
{
  status_timer->stop ();
  if (document)
    {
      (void) document->ask_to_close (); // freeing asks again when it is still open
      // After the reset, every slot and holds_document see a null document.
      document.reset ();
    }
  event->accept ();
}
