// The document control window over a stand-in document.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <optional>

#include "gui/gui_control_window.h"
#include "modal_watcher.h"
#include "screenshot.h"

namespace
{
// What the window did to its document, kept after the document is freed.
struct document_log
{
  // The counts live in the fixture, so they survive the window deleting the document it owns.
  int process_id_calls = 0, runs = 0, pauses = 0, state_calls = 0, close_asks = 0, frees = 0;
};

// Run and pause are always refused with code 118, while process_identifier and state return
// whatever error a test set; the destructor counts frees.
class fake_document final : public document_access_t
{
public:
  explicit fake_document (document_log &log_) : log (log_) {}
  ~fake_document () override { ++log.frees; }

  Orvapi_error_t process_identifier (unsigned *process_id) override
  {
    ++log.process_id_calls;
    *process_id = 4242;
    // The id 4242 is written even when a test has set an error.
    return process_id_error;
  }
  // The comma operator counts the call before returning the refusal.
  Orvapi_error_t run_simulation () override { return ++log.runs, Orvapi_error_t (118, "not in calculation mode"); }
  Orvapi_error_t pause_simulation () override { return ++log.pauses, Orvapi_error_t (118, "not in calculation mode"); }
  Orvapi_error_t state (Orvapi_job_state_t *out) override
  {
    ++log.state_calls;
    *out = current;
    return state_error;
  }
  Orvapi_error_t ask_to_close () override { return ++log.close_asks, Orvapi_error_t (); }

  // This is the state reported on each poll; tests change it between ticks.
  Orvapi_job_state_t current = ORVN_STATE_OPENING;
  Orvapi_error_t process_id_error;
  Orvapi_error_t state_error;

private:
  document_log &log;
};

struct control_fixture : testing::Test
{
  document_log log;
  // Held in an optional so that a test can destroy it and answer message boxes itself.
  std::optional<modal_watcher> watcher {std::in_place};
  // Does not own the document: it dangles once the window frees it, so tests use it only before
  // that.
  fake_document *document = nullptr; // owned by the window

  // The window asks for the process id while it is being built, so a non-default error here warns
  // during open.
  std::unique_ptr<gui_control_window> open (Orvapi_error_t process_id_error = {})
  {
    auto made = std::make_unique<fake_document> (log);
    made->process_id_error = process_id_error;
    document = made.get ();
    auto window = std::make_unique<gui_control_window> (std::move (made), "/models/a.data");
    window->show ();
    return window;
  }

  // Runs the window's poll slot by name right away, without waiting for the 700 ms timer.
  static void tick (gui_control_window &window) { QMetaObject::invokeMethod (&window, "update_status"); }
  static QString status (gui_control_window &window) { return window.findChild<QLabel *> ("statusLabel")->text (); }
  // Finds the window's first QTimer child, its poll timer.
  static QTimer *timer (gui_control_window &window) { return window.findChild<QTimer *> (); }
};

TEST_F (control_fixture, shows_each_known_state_and_ignores_others)
{
  auto window = open ();
  EXPECT_EQ (window->windowTitle (), "/models/a.data");
  EXPECT_EQ (log.process_id_calls, 1);
  EXPECT_TRUE (watcher->boxes.empty ());
  ASSERT_NE (timer (*window), nullptr);
  EXPECT_TRUE (timer (*window)->isActive ());
  EXPECT_EQ (timer (*window)->interval (), 700);

  // An invalid state leaves the placeholder text.
  document->current = ORVN_STATE_INVALID;
  tick (*window);
  EXPECT_EQ (status (*window), "status...");

  const std::pair<Orvapi_job_state_t, const char *> table[] = {{ORVN_STATE_RUNNING_WORKFLOW, "Running Workflow"},
                                                               {ORVN_STATE_OPENING, "Opening"},
                                                               {ORVN_STATE_PAUSED, "Paused"},
                                                               {ORVN_STATE_CALCULATING, "Calculating"},
                                                               {ORVN_STATE_RSM_DUMP, "RSM file dump"},
                                                               {ORVN_STATE_OFM_DUMP, "OFM file dump"},
                                                               {ORVN_STATE_CALCULATED, "Calculated"}};
  for (const auto &[state, text] : table)
    {
      document->current = state;
      tick (*window);
      EXPECT_EQ (status (*window), text);
    }
  // An unlisted state leaves the last text shown, here "Calculated".
  document->current = static_cast<Orvapi_job_state_t> (3); // no such state
  tick (*window);
  EXPECT_EQ (status (*window), "Calculated");

  // The screenshot file must exist and must not be blank.
  const QString shot = save_screenshot (*window, "gui_control_window");
  ASSERT_FALSE (shot.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (shot)));
}

TEST_F (control_fixture, start_and_pause_refusals_show_nothing)
{
  auto window = open ();
  window->findChild<QPushButton *> ("startButton")->click ();
  window->findChild<QPushButton *> ("pauseButton")->click ();
  EXPECT_EQ (log.runs, 1);
  EXPECT_EQ (log.pauses, 1);
  // The code 118 refusals raise no box.
  EXPECT_TRUE (watcher->boxes.empty ());
}

TEST_F (control_fixture, failed_process_id_warns_once_and_the_window_works_on)
{
  auto window = open (Orvapi_error_t (5, "connection lost"));
  ASSERT_EQ (watcher->boxes.size (), 1u);
  EXPECT_EQ (watcher->boxes[0].title, "Warning");
  EXPECT_EQ (watcher->boxes[0].text, "connection lost");
  EXPECT_TRUE (window->isVisible ());
  document->current = ORVN_STATE_PAUSED;
  tick (*window);
  EXPECT_EQ (status (*window), "Paused");
}

// The warning of a failed state stays open for longer than two poll
// intervals: no tick may stack a second box, and the window frees its
// document exactly once.
TEST_F (control_fixture, failed_state_warns_once_then_closes_and_frees)
{
  auto window = open ();
  document->state_error = Orvapi_error_t (5, "connection lost");

  // Polls every 20 ms for visible message boxes and keeps the largest count seen at once. It notes
  // whether the poll timer was running when a box first showed, then answers Ok after 1600 ms.
  // That is longer than two 700 ms intervals (1400 ms), so a running poll would have fired twice.
  QTimer slow_user;
  QElapsedTimer shown;
  bool timer_active_under_box = true;
  int boxes_seen_at_once = 0;
  QObject::connect (&slow_user, &QTimer::timeout, [&] {
    int boxes = 0;
    for (QWidget *widget : QApplication::topLevelWidgets ())
      if (qobject_cast<QMessageBox *> (widget) != nullptr && widget->isVisible ())
        ++boxes;
    boxes_seen_at_once = std::max (boxes_seen_at_once, boxes);
    if (boxes == 0)
      return;
    if (!shown.isValid ())
      {
        shown.start ();
        timer_active_under_box = timer (*window)->isActive ();
      }
    if (shown.elapsed () >= 1600)
      for (QWidget *widget : QApplication::topLevelWidgets ())
        if (auto *box = qobject_cast<QMessageBox *> (widget); box != nullptr && box->isVisible ())
          box->done (QMessageBox::Ok);
  });
  // Destroyed so that nothing else answers the box.
  watcher.reset (); // this test answers the box itself, slowly
  slow_user.start (20);

  // update_status runs synchronously and the box runs its own event loop, so this returns only
  // after slow_user closes the box; the checks below see the end state.
  tick (*window);
  // The poll timer was stopped while the box was up.
  EXPECT_FALSE (timer_active_under_box);
  EXPECT_EQ (boxes_seen_at_once, 1);
  EXPECT_EQ (log.state_calls, 1);
  EXPECT_FALSE (window->isVisible ());
  EXPECT_FALSE (window->holds_document ());
  EXPECT_EQ (log.close_asks, 1);
  EXPECT_EQ (log.frees, 1);

  // Nothing is called on the freed document, whatever comes later.
  tick (*window);
  // The window still exists but holds no document, so these clicks and closes reach nothing.
  window->findChild<QPushButton *> ("startButton")->click ();
  window->close ();
  EXPECT_EQ (log.state_calls, 1);
  EXPECT_EQ (log.runs, 0);
  EXPECT_EQ (log.close_asks, 1);
  EXPECT_EQ (log.frees, 1);
}

TEST_F (control_fixture, closing_asks_the_document_to_close_and_frees_it)
{
  auto window = open ();
  document->current = ORVN_STATE_CALCULATING;
  tick (*window);
  // Closing stops the poll, asks the document to close and frees it; a second close frees nothing
  // more.
  window->close ();
  EXPECT_FALSE (timer (*window)->isActive ());
  EXPECT_EQ (log.close_asks, 1);
  EXPECT_EQ (log.frees, 1);
  window->close ();
  EXPECT_EQ (log.frees, 1);
}
} // namespace
