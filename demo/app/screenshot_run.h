#pragma once

#include <QString>

#include <functional>

class QMainWindow;

// The unattended run behind `Orvapi_demo --screenshot FILE`: triggers File >
// Open Recent on the main window, waits until ready() holds (the job shown
// paused with its wells, after a run), then saves the main window and the other visible
// windows side by side as a PNG and ends the application's event loop with
// 0. A message box on the way (its text goes to stderr), a time-out or a
// picture that cannot be written end it with 1, after saving what is on the
// screen. `prepare` runs once ready() holds, before the picture is taken.
// GUI thread.
void start_screenshot_run (QMainWindow &window, const QString &file, std::function<bool ()> ready,
                           std::function<void ()> prepare, int timeout_ms = 120000);
