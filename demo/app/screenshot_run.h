#pragma once

#include <QString>

#include <functional>

class QDialog;
class QMainWindow;

// The unattended run behind `Orvapi_demo --screenshot FILE`: triggers File >
// Open Recent on the main window, waits until ready() holds (the job shown
// paused with its wells, after a run), then saves the main window and the
// other visible windows side by side as a PNG and ends with 0. A message box
// or an error dialog on the way ends it at once with 1 and the box's text as
// the reason (the dialog is then answered), as do a time-out and a picture
// that cannot be written; what is on the screen is saved first. `prepare`
// runs once ready() holds, before the picture is taken. The end goes to
// `ended` (code and reason, empty on success); by default the reason goes to
// stderr and the application's event loop ends with the code. GUI thread.
using screenshot_end_t = std::function<void (int code, const QString &reason)>;
void start_screenshot_run (QMainWindow &window, const QString &file, std::function<bool ()> ready,
                           std::function<void ()> prepare, int timeout_ms = 120000, screenshot_end_t ended = {});

// The text of a visible message box ("<title>: <text>") or error dialog
// ("Error: <text>", then the last lines of its standard error when it shows
// them), or the empty text when none shows. `found` (may be null) gets the
// dialog.
QString visible_error_text (QDialog **found = nullptr);
