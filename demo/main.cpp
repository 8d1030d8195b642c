/*
 * Starts the demo: scaling is enabled before the application object is created, then the command
 * line is parsed and the main window shown; with --screenshot the window is handed to a screenshot
 * run before the event loop starts.
 */
#include <QApplication>
#include <QCommandLineParser>

#include "app/job_handoff.h"
#include "app/main_window.h"
#include "app/screenshot_run.h"
#include "gui/demo_resources.h"

int main (int argc, char **argv)
{
  enable_high_dpi_scaling ();
  QApplication app (argc, argv);
  QApplication::setApplicationName ("Orvapi_demo");
  init_demo_resources ();

  QCommandLineParser parser;
  parser.setApplicationDescription ("Orvane API demo");
  parser.addHelpOption ();
  const QCommandLineOption screenshot (
    "screenshot",
    "Open the last model (File > Open Recent), wait until its job is paused with its wells shown, "
    "save the windows as a PNG <file> and exit (0 on success).",
    "file");
  parser.addOption (screenshot);
  // On --help or an unknown option, process prints and exits the program itself.
  parser.process (app);

  main_window window;
  window.show ();
  if (parser.isSet (screenshot))
    start_screenshot_run (window, parser.value (screenshot), shown_job_ran_to_next_report, select_all_shown_wells);
  return QApplication::exec ();
}
