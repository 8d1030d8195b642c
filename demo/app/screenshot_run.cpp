/*
 * Drives an unattended screenshot run. A run_t, made once per call, polls the windows every 100 ms
 * from a timer it owns: on each tick it checks first for a visible error box, then for the
 * caller's ready condition. Once ready holds it calls prepare and takes the picture on the next
 * tick. The run begins when the main window's "openRecentAct" action is triggered after the event
 * loop starts. The run is deleted when the main window is destroyed, and `ended` turns any later
 * ticks into no-ops.
 */
#include "app/screenshot_run.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

#include "gui/error_dialog.h"

namespace
{
constexpr int poll_interval_ms = 100;

// The main window first, then every other visible top-level window that is
// not a message box, side by side on white.
QImage picture_of (QMainWindow &main)
{
  std::vector<QImage> parts {main.grab ().toImage ()};
  for (QWidget *widget : QApplication::topLevelWidgets ())
    if (widget != &main && widget->isVisible () && qobject_cast<QMessageBox *> (widget) == nullptr)
      parts.push_back (widget->grab ().toImage ());
  // For example, a main window of 800x600 and one other window of 400x700 give a 1200x700 picture,
  // white below the shorter one.
  int width = 0, height = 0;
  for (const QImage &part : parts)
    {
      width += part.width ();
      height = std::max (height, part.height ());
    }
  QImage picture (width, height, QImage::Format_RGB32);
  picture.fill (Qt::white);
  QPainter painter (&picture);
  int x = 0;
  for (const QImage &part : parts)
    {
      painter.drawImage (x, 0, part);
      x += part.width ();
    }
  return picture;
}

struct run_t
{
  run_t (QMainWindow &window_, const QString &file_, std::function<bool ()> ready_, std::function<void ()> prepare_,
         int timeout_ms_, screenshot_end_t ended_)
    : window (window_), file (file_), ready (std::move (ready_)), prepare (std::move (prepare_)),
      timeout_ms (timeout_ms_), on_end (std::move (ended_))
  {
  }

  QMainWindow &window;
  QString file;
  std::function<bool ()> ready;
  std::function<void ()> prepare;
  int timeout_ms;
  screenshot_end_t on_end;
  bool prepared = false;
  QElapsedTimer elapsed;
  QTimer poll;
  bool ended = false;

  void end (int code, const QString &why)
  {
    // Set first, so ticks that are already queued do nothing once the run has ended.
    ended = true;
    poll.stop ();
    // The picture is saved even on an error end, keeping what the screen showed.
    const bool saved = picture_of (window).save (file, "PNG");
    QString reason = why;
    // A failed write adds its reason and turns the code into 1.
    if (!saved)
      reason += (reason.isEmpty () ? "" : "\n") + QString ("cannot write %1").arg (file);
    // With a callback the event loop is left to the caller and nothing goes to stderr.
    if (on_end)
      return on_end (saved ? code : 1, reason);
    if (!reason.isEmpty ())
      std::fprintf (stderr, "Orvapi_demo: %s\n", reason.toUtf8 ().constData ());
    QApplication::exit (saved ? code : 1);
  }

  void look ()
  {
    if (ended)
      return;
    QDialog *dialog = nullptr;
    // Errors are checked before readiness on every tick, so an error that appears during prepare
    // still ends the run with 1.
    if (const QString text = visible_error_text (&dialog); !text.isEmpty ())
      {
        end (1, text);
        // The dialog is answered only after end has taken the picture; message boxes are left out
        // of the picture, error dialogs are not.
        dialog->done (QDialog::Accepted);
      }
    else if (prepared)
      end (0, {}); // one poll interval after prepare, for the windows to follow
    else if (ready ())
      {
        prepare ();
        prepared = true;
      }
    else if (elapsed.elapsed () > timeout_ms)
      end (1, "the job was not shown paused with its wells in time");
  }
};
} // namespace

QString visible_error_text (QDialog **found)
{
  // The first visible match in the top-level list wins.
  for (QWidget *widget : QApplication::topLevelWidgets ())
    {
      if (!widget->isVisible ())
        continue;
      QString text;
      if (auto *box = qobject_cast<QMessageBox *> (widget))
        text = box->windowTitle () + ": " + box->text ();
      else if (auto *error = qobject_cast<error_dialog_t *> (widget))
        {
          text = error->error_label->text (); // "Error: ..."
          if (error->std_err_text->isVisibleTo (error))
            {
              // Its last lines: enough to say what the job said.
              const QStringList lines = error->std_err_text->toPlainText ().trimmed ().split ('\n');
              text += "\n" + error->std_err_caption->text () + "\n"
                      + lines.mid (std::max (0, lines.size () - 20)).join ('\n');
            }
        }
      else
        continue;
      if (found != nullptr)
        *found = static_cast<QDialog *> (widget);
      return text;
    }
  return {};
}

void start_screenshot_run (QMainWindow &window, const QString &file, std::function<bool ()> ready,
                           std::function<void ()> prepare, int timeout_ms, screenshot_end_t ended)
{
  auto *run = new run_t (window, file, std::move (ready), std::move (prepare), timeout_ms, std::move (ended));
  QObject::connect (&run->poll, &QTimer::timeout, [run] { run->look (); });
  // The run lives as long as the window; its poll timer is a member, so it stops with it.
  QObject::connect (&window, &QObject::destroyed, [run] { delete run; });
  run->elapsed.start ();
  run->poll.start (poll_interval_ms);
  // With the window as context, the trigger runs once the event loop runs and is dropped if the
  // window is gone; the action is found by object name only.
  QTimer::singleShot (0, &window, [&window] {
    if (auto *open_recent = window.findChild<QAction *> ("openRecentAct"))
      open_recent->trigger ();
  });
}
