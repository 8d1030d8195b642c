/*
 * Opens models from the main window's actions along one path: a model path is chosen in a file
 * dialog or taken from the remembered last file. It is checked against jobs already running,
 * starting or ending, then the manager is connected once over the cluster or local road the
 * settings pick, and the model is launched. When the manager is connected to a main window, the
 * model opens as a graphical document in a control window. Otherwise it is launched as a job: a
 * job_start_watch_t follows its start while a busy cursor and a status label show it, and the
 * started job goes through the handoff. The `starting` map ties each live watch to its model path
 * and to one pushed busy cursor. Quit and the destructor free watches and jobs before the manager.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <memory>
#include <vector>

#include "app/job_handoff.h"
#include "core/api_text.h"
#include "core/command_line_params.h"
#include "core/document_access.h"
#include "core/job_reaper.h"
#include "core/job_start_watch.h"
#include "core/open_workflow.h"
#include "core/port_setting.h"
#include "gui/demo_resources.h"
#include "gui/gui_control_window.h"
#include "gui/message_boxes.h"
#include "gui/options_dialog.h"
#include "gui/window_fit.h"
#include "ui_main_window.h"

namespace key = settings_key;

namespace
{
// The in-process dispatcher's port on the local road: 5557, or the one that
// ORVAPI_DEMO_LOCAL_PORT names (0: the library's search for a free port,
// from 5555 upward, or from where ORVAPI_LOCAL_PORT_SEARCH_FROM says; for
// tests and machines where 5557 is taken). A value that is no port is
// named on standard error, once for each value.
int local_dispatcher_port ()
{
  constexpr const char *variable = "ORVAPI_DEMO_LOCAL_PORT";
  // The last value reported: the same bad value seen again on a later local connect is not printed
  // again, while a different bad value is.
  static QByteArray told;
  const QByteArray value = qgetenv (variable);
  // Gives the port, 5557 when the variable is unset, and a problem text when the value is no port.
  const port_setting_t setting = port_setting_from (variable, value, 5557);
  if (!setting.problem.isEmpty () && value != told)
    {
      std::fprintf (stderr, "Orvapi_demo: %s\n", setting.problem.toUtf8 ().constData ());
      told = value;
    }
  return setting.port;
}

// How long Quit waits for the jobs of the closed windows to end.
constexpr int quit_wait_ms = 15000;
} // namespace

// The handoff starts with the program's own show_job_window, release_job and job_window_of_model;
// set_job_handoff can replace all three.
main_window::main_window (QWidget *parent)
  : QMainWindow (parent), ui (new Ui::MainWindow), handoff {show_job_window, release_job, job_window_of_model}
{
  ui->setupUi (this);
  keep_window_on_screen (this);
  ui->openAct->setShortcuts (QKeySequence::Open);
  ui->quitAct->setShortcuts (QKeySequence::Quit);
  auto *scene = new QGraphicsScene (this);
  scene->addPixmap (logo_pixmap ());
  ui->logoView->setScene (scene);
  ui->logoView->setHorizontalScrollBarPolicy (Qt::ScrollBarAlwaysOff); // the logo always fits
  ui->logoView->setVerticalScrollBarPolicy (Qt::ScrollBarAlwaysOff);
  settings = open_demo_settings (this);
  // Init runs before the manager is made. When creation fails the error is shown, and while
  // manager stays null ensure_connected refuses every open.
  Orvapi::init ();
  if (const Orvapi_error_t error = Orvapi::orvn_create_manager (&manager); !error.ok ())
    show_api_error ("Cannot create manager", error);
  connect (ui->openAct, &QAction::triggered, this, &main_window::open_act_clicked);
  connect (ui->openRecentAct, &QAction::triggered, this, &main_window::open_recent_act_clicked);
  connect (ui->quitAct, &QAction::triggered, this, &main_window::quit_act_clicked);
  connect (ui->optionsAct, &QAction::triggered, this, &main_window::options_act_clicked);
  connect (ui->aboutAct, &QAction::triggered, this, &main_window::about_act_clicked);
}

main_window::~main_window ()
{
  // Jobs waiting to start are children: free them before the manager.
  for (job_start_watch_t *watch : findChildren<job_start_watch_t *> ())
    delete watch;
  // Jobs are released while the manager they came from still exists; the manager is freed last.
  release_all_jobs ();
  delete ui;
  delete settings;
  settings = nullptr;
  Orvapi::orvn_free_manager (manager);
}

void main_window::open_act_clicked ()
{
  open_model (QString ());
}

void main_window::open_recent_act_clicked ()
{
  // With no remembered file, Open Recent falls back to the file dialog, as Open does.
  const demo_settings_t values = read_demo_settings (*settings);
  if (values.last_data_file.isEmpty ())
    return open_model (QString ());
  // The remembered file is in its local form: map it like a chosen one.
  const launch_path_t launch = launch_path_of (values.last_data_file, values);
  if (!launch.refusal.isEmpty ())
    return show_warning_box (this, "Error", launch.refusal);
  open_model (launch.path);
}

void main_window::quit_act_clicked ()
{
  // Jobs still starting, then every job and document window, close as their
  // own close does; the jobs go to the reaper, which is given a while to see
  // them end. Jobs that outlive the wait are let go: freeing them on a
  // closed connection does not wait (an in-process dispatcher ends what is
  // left when the manager is freed).
  for (job_start_watch_t *watch : findChildren<job_start_watch_t *> ())
    delete watch;
  close_all_job_windows ();
  // Control windows were given WA_DeleteOnClose in open_model, so closing them also deletes them
  // and their documents.
  for (QWidget *widget : QApplication::topLevelWidgets ())
    if (qobject_cast<gui_control_window *> (widget) != nullptr)
      widget->close ();
  // Manager may be null here when its creation failed, so only a live manager is disconnected
  // after a timed-out wait.
  if (!wait_for_released_jobs (quit_wait_ms) && manager != nullptr)
    manager->disconnect ();
  close ();
  // Close alone leaves the program running while other top-level windows are open; quit ends the
  // event loop regardless.
  QCoreApplication::quit ();
}

bool main_window::wait_for_released_jobs (int limit_ms)
{
  job_reaper_t &reaper = job_reaper_t::instance ();
  // A first collect drops jobs that have already ended, so the usual case returns at once without
  // a busy cursor or message.
  reaper.collect ();
  if (reaper.pending () == 0)
    return true;
  QApplication::setOverrideCursor (Qt::BusyCursor);
  statusBar ()->showMessage (QString ("Waiting for %1 job(s) to end...").arg (reaper.pending ()));
  const QDeadlineTimer deadline (limit_ms);
  QEventLoop loop;
  QTimer poll;
  // Every 50 ms tick collects again and stops the loop at zero pending or at the deadline, so with
  // Quit's 15000 ms limit there are at most about 300 ticks.
  connect (&poll, &QTimer::timeout, &loop, [&] {
    reaper.collect ();
    if (reaper.pending () == 0 || deadline.hasExpired ())
      loop.quit ();
  });
  poll.start (50);
  // User input is excluded so no menu action can start another open during the wait; timers and
  // painting still run.
  loop.exec (QEventLoop::ExcludeUserInputEvents);
  statusBar ()->clearMessage ();
  QApplication::restoreOverrideCursor ();
  // The answer comes from the state after the loop, so jobs collected on the last tick count as
  // ended.
  return reaper.pending () == 0;
}

void main_window::options_act_clicked ()
{
  // The dialog edits the same store that each open reads again, so its changes apply from the next
  // open.
  options_dialog dialog (settings);
  dialog.exec ();
}

void main_window::about_act_clicked ()
{
  show_information_box (
    this, "Orvane API demo",
    QString ("Orvane API demo. API version %1.").arg (text_of (Orvapi::Orvapi_version ().to_string ())));
}

void main_window::open_model (QString path)
{
  if (path.isEmpty ())
    path = choose_model_file ();
  // The running-job check comes before connecting, so reopening a model that is running, starting
  // or ending neither connects nor launches anything.
  if (path.isEmpty () || show_running_job_of (path) || !ensure_connected ())
    return;
  if (manager->is_connected_to_main_window ())
    {
      if (Orvapi_graphical_document_t *document = launch_document (path))
        {
          auto *window = new gui_control_window (library_document (document), path);
          window->setAttribute (Qt::WA_DeleteOnClose);
          window->show ();
        }
      return;
    }
  QString std_out, std_err;
  const int job_id = launch_job (path, std_out, std_err);
  // On -1, launch_job has already shown its own warning.
  if (job_id < 0)
    return;
  Orvapi_job_t *job = nullptr;
  // The id is turned into the job object that the start watch follows.
  if (const Orvapi_error_t error = manager->get_job_by_id (job_id, job); !error.ok ())
    return show_api_error ("Cannot get job by job id", error);
  watch_job_start (job, path, std_out, std_err);
}

bool main_window::show_running_job_of (const QString &model_path)
{
  // An empty window_of, possible in a replaced handoff, counts as no window shown.
  if (QWidget *shown = handoff.window_of ? handoff.window_of (model_path) : nullptr)
    {
      if (shown->isMinimized ())
        shown->showNormal ();
      shown->raise ();
      shown->activateWindow ();
      statusBar ()->showMessage ("The job of this model is already running: its window is brought to the front.",
                                 10000);
      return true;
    }
  // A job handed to the reaper may still hold the model file, so a new launch waits until it has
  // ended.
  if (job_reaper_t::instance ().holds_job_of (model_path))
    {
      show_information_box (this, "Orvane API demo",
                            QString ("The job of %1 is still ending: open the model again once it has ended.")
                              .arg (QFileInfo (model_path).fileName ()));
      return true;
    }
  // Paths are compared through same_model_file rather than string equality.
  for (const QString &starting_model : starting)
    if (same_model_file (starting_model, model_path))
      {
        show_information_box (this, "Orvane API demo",
                              QString ("The job of %1 is already starting: its window opens once it has started.")
                                .arg (QFileInfo (starting_model).fileName ()));
        return true;
      }
  return false;
}

void main_window::watch_job_start (Orvapi_job_t *job, const QString &model_path, const QString &std_out,
                                   const QString &std_err)
{
  const demo_settings_t values = read_demo_settings (*settings);
  // The watch's callbacks end the feedback before anything is shown; its
  // destruction (when the window goes first) ends it too.
  auto self = std::make_shared<QObject *> (nullptr);
  auto *watch = new job_start_watch_t (
    manager, job,
    [=, this] (Orvapi_job_t *started) {
      end_start_feedback (*self);
      handoff.show (started, model_path, std_out, std_err);
    },
    [=, this] (const QString &context, const Orvapi_error_t &error, Orvapi_job_t *unshown) {
      end_start_feedback (*self);
      handoff.release (unshown);
      show_api_error (context, error);
    },
    this, static_cast<int> (values.job_start_timeout_s * 1000));
  *self = watch;
  starting.insert (watch, model_path);
  // Covers a watch deleted before it calls back, as Quit and the destructor do. Because
  // end_start_feedback acts only once per watch, a watch that already called back restores no
  // second cursor when it goes.
  connect (watch, &QObject::destroyed, this, [this] (QObject *gone) { end_start_feedback (gone); });
  // Override cursors stack: two starting jobs push two, and each watch's end pops one.
  QApplication::setOverrideCursor (Qt::BusyCursor);
  // The label is made once and kept; later starts reuse it.
  if (start_status == nullptr)
    {
      // A widget of the status line, not a passing message: opening a menu
      // does not wipe it.
      start_status = new QLabel (this);
      statusBar ()->addWidget (start_status);
      statusBar ()->show ();
    }
  start_status->setText (QString ("Starting the job of %1 (at most %2 s)...")
                           .arg (QFileInfo (model_path).fileName ())
                           .arg (values.job_start_timeout_s));
  start_status->show ();
}

void main_window::end_start_feedback (QObject *watch)
{
  // A watch already handled, by its callback or by its destruction, is no longer in the map, so
  // the cursor pushed for it is popped exactly once.
  if (!starting.remove (watch))
    return;
  QApplication::restoreOverrideCursor ();
  // While other starts remain, the label keeps the text of the latest start.
  if (starting.isEmpty () && start_status != nullptr)
    {
      start_status->clear ();
      start_status->hide ();
    }
}

QString main_window::start_status_text () const
{
  // Visibility is judged relative to this window, so the text is reported even while the main
  // window itself is hidden.
  return start_status != nullptr && start_status->isVisibleTo (this) ? start_status->text () : QString ();
}

QString main_window::choose_model_file ()
{
  const demo_settings_t values = read_demo_settings (*settings);
  const QString chosen = QFileDialog::getOpenFileName (this, "Open File", file_dialog_start_folder (values),
                                                       "Data Files (*.data *.dat);;All Files (*)");
  if (chosen.isEmpty ())
    return {};
  // A refused file is not remembered: the settings are written only after the mapping accepts it.
  const launch_path_t launch = launch_path_of (chosen, values);
  if (!launch.refusal.isEmpty ())
    {
      show_warning_box (this, "Error", launch.refusal);
      return {};
    }
  const QFileInfo file (chosen);
  settings->setValue (key::last_dir, file.dir ().path ());
  // The local path as chosen is stored, not the mapped one; Open Recent maps it again when it is
  // used.
  settings->setValue (key::last_data_file, file.absoluteFilePath ());
  return launch.path;
}

bool main_window::ensure_connected ()
{
  if (manager == nullptr)
    return false;
  // A connection, once made, is kept; later opens skip the connect step.
  if (manager->is_connected ())
    return true;
  const demo_settings_t values = read_demo_settings (*settings);
  // The road is read afresh from the settings, so options changed before the first connection
  // decide which road is taken.
  if (connection_road (values) == connection_road_t::cluster)
    return connect_to_cluster (values);
  return connect_locally (values);
}

bool main_window::connect_to_cluster (const demo_settings_t &values)
{
  if (const QString problem = cluster_config_problem (values); !problem.isEmpty ())
    {
      show_warning_box (this, "Error", problem);
      return false;
    }
  Orvapi_connection_options_t options;
  options.set_remote_ip (utf8_of (values.dispatcher_host).constData ());
  options.set_port (values.dispatcher_port);
  options.set_user_name_and_crypted_password (utf8_of (values.user_on_cluster).constData (),
                                              utf8_of (values.encrypted_password).constData ());
  Orvapi_string *queue_names = nullptr;
  int queue_count = 0;
  Orvapi_string default_queue, version;
  // Each step runs only when the one before succeeded, and the first failure's error is kept.
  // Queue names, default queue and version are fetched to test the connection and for the report
  // below.
  Orvapi_error_t error = manager->connect_to_dispatcher (options);
  if (error.ok ())
    error = manager->get_cluster_queue_names (&queue_names, &queue_count);
  if (error.ok ())
    error = manager->get_default_cluster_queue (&default_queue);
  if (error.ok ())
    error = manager->get_dispatcher_version (&version);
  // Deleting a null array does nothing, so this frees the names whether or not their call ran or
  // succeeded.
  delete[] queue_names;
  if (!error.ok ())
    {
      // Nothing half made stays: the next open starts from scratch.
      manager->disconnect ();
      show_api_error ("Cannot connect to remote dispatcher", error);
      return false;
    }
  show_information_box (this, "Connected",
                        QString ("Successfully connected to cluster. Dispatcher version is %1. Total number of "
                                 "queues %2, default queue is \"%3\"")
                          .arg (text_of (version))
                          .arg (queue_count)
                          .arg (text_of (default_queue)));
  return true;
}

bool main_window::connect_locally (const demo_settings_t &values)
{
  if (values.path_to_console.isEmpty ())
    {
      show_warning_box (this, "Error", "Please, specify path to Orvane executable");
      return false;
    }
  const QByteArray executable = utf8_of (values.path_to_console);
  Orvapi_error_t error;
  // With GUI jobs the manager launches a simulator main window; its process id is only logged.
  if (values.run_gui_jobs)
    {
      unsigned process_id = 0;
      error = manager->launch_orvn_main_window (executable.constData (), &process_id);
      qDebug ().noquote () << "main window process id:" << process_id;
    }
  else if (const int port = local_dispatcher_port (); port == 0)
    error = manager->create_local_dispatcher (executable.constData (), nullptr);
  else
    error = manager->create_local_dispatcher__force_ports (executable.constData (), nullptr, port);
  if (error.ok ())
    return true;
  show_api_error ("Cannot connect to dispatcher", error);
  return false;
}

int main_window::launch_job (const QString &model_path, QString &std_out, QString &std_err)
{
  const demo_settings_t values = read_demo_settings (*settings);
  Orvapi_start_params_t params (utf8_of (model_path).constData ());
  // For example, the setting "  -a   -b " gives the two arguments "-a" and "-b".
  const std::vector<QByteArray> extra = split_additional_params (values.add_cmdline_params);
  if (!extra.empty ())
    {
      // The pointers point into `extra`, which lives until the function returns, so they stay
      // valid through the add call.
      std::vector<const char *> texts;
      for (const QByteArray &param : extra)
        texts.push_back (param.constData ());
      params.add_additional_params (texts.data (), texts.size ());
    }
  int job_id = -1;
  Orvapi_string out, err;
  // Along with the id, the call returns where the job writes its standard output and error; they
  // are mapped to their local form below.
  const Orvapi_error_t error = manager->launch_job__get_std_out_err (params, &job_id, &out, &err);
  if (!error.ok ())
    {
      show_warning_box (this, "Error",
                        QString ("Could not start job. Error description: %1.").arg (description_of (error)));
      return -1;
    }
  std_out = local_output_path (text_of (out), values);
  std_err = local_output_path (text_of (err), values);
  return job_id;
}

Orvapi_graphical_document_t *main_window::launch_document (const QString &model_path)
{
  Orvapi_start_params_t params (utf8_of (model_path).constData ());
  // The document is opened in calculation mode.
  params.set_open_mode (Orvapi_GUI_OPEN_MODE__CALCULATION);
  Orvapi_graphical_document_t *document = nullptr;
  const Orvapi_error_t error = manager->launch_graphical_document (params, document);
  if (error.ok ())
    return document;
  show_warning_box (
    this, "Error",
    QString ("Could not launch graphical document. Error description: %1.").arg (description_of (error)));
  return nullptr;
}

void main_window::show_api_error (const QString &context, const Orvapi_error_t &error)
{
  // For example: Cannot connect to dispatcher, error description:"<text>".
  show_warning_box (this, "Error", QString ("%1, error description:\"%2\"").arg (context, description_of (error)));
}
