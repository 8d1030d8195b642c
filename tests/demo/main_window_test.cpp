// The main window over the real library: its form, the file dialog and
// path mapping, the cluster road's checks, and the local road to a stand-in
// job (started, checked for compatibility, handed on; a job that never
// starts, ends first or is refused leaves the window responsive and is
// released).
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "app/job_handoff.h"
#include "app/main_window.h"
#include "app/screenshot_run.h"
#include "core/demo_settings.h"
#include "core/job_reaper.h"
#include "core/well_table_filter_model.h"
#include "gui/gui_control_window.h"
#include "gui/job_window.h"
#include "modal_watcher.h"
#include "screenshot.h"

namespace
{
namespace key = settings_key;

// What the window handed on; the test frees the jobs.
struct handed_jobs
{
  std::vector<Orvapi_job_t *> shown, released;
  QString model_path, std_out, std_err;
};

struct main_window_fixture : testing::Test
{
  QTemporaryDir folder;
  modal_watcher watcher;
  handed_jobs handed;
  std::unique_ptr<main_window> window;
  QSettings settings {"Quillmark", "Orvane"};

  // False: started jobs go to the program's own job windows.
  virtual bool intercepts_jobs () const { return true; }

  void SetUp () override
  {
    ASSERT_TRUE (folder.isValid ());
    // Tests never take a fixed port: the in-process dispatcher's port is
    // searched for (the local road), as the main window's always is (the
    // GUI road), and the search starts at a port the system picks.
    setenv ("ORVAPI_DEMO_LOCAL_PORT", "0", 1);
    setenv ("ORVAPI_LOCAL_PORT_SEARCH_FROM", "0", 1);
    window = std::make_unique<main_window> ();
    if (intercepts_jobs ())
      window->set_job_handoff (
        {[this] (Orvapi_job_t *job, const QString &model, const QString &out, const QString &err) {
           handed.shown.push_back (job);
           handed.model_path = model;
           handed.std_out = out;
           handed.std_err = err;
         },
         [this] (Orvapi_job_t *job) { handed.released.push_back (job); },
         [] (const QString &) -> QWidget * { return nullptr; }}); // handed jobs have no window
    window->show ();
  }

  void TearDown () override
  {
    for (Orvapi_job_t *job : handed.shown)
      {
        (void) job->stop (); // the test's own end of the job
        Orvapi::orvn_free_job (job);
      }
    for (Orvapi_job_t *job : handed.released)
      Orvapi::orvn_free_job (job);
    window.reset ();
    unsetenv ("ORVANE_STAND_IN_FAULT");
  }

  void set (const char *name, const QVariant &value)
  {
    settings.setValue (name, value);
    settings.sync ();
  }

  QString copy_example (const char *name)
  {
    const QString path = folder.filePath (name);
    EXPECT_TRUE (QFile::copy (QDir (DEMO_TEST_EXAMPLES).filePath (name), path));
    return path;
  }

  void trigger (const char *action)
  {
    QAction *found = window->findChild<QAction *> (action);
    ASSERT_NE (found, nullptr) << action;
    found->trigger ();
  }

  // Runs the event loop until the condition holds (generous bound).
  static bool wait_until (const std::function<bool ()> &condition, int limit_ms = 90000)
  {
    QElapsedTimer elapsed;
    elapsed.start ();
    while (!condition ())
      {
        if (elapsed.elapsed () > limit_ms)
          return false;
        QTest::qWait (20);
      }
    return true;
  }

  QStringList box_texts () const
  {
    QStringList texts;
    for (const seen_box &box : watcher.boxes)
      texts.append (box.title + "|" + box.text);
    return texts;
  }

  void use_local_stand_in (const QString &model)
  {
    set (key::path_to_console, DEMO_TEST_CONSOLE_PATH);
    set (key::last_data_file, model);
  }
};

TEST_F (main_window_fixture, form_and_menus)
{
  EXPECT_EQ (window->windowTitle (), "Orvane API demo");
  EXPECT_EQ (window->size (), QSize (800, 600));
  QStringList menus;
  for (QAction *menu : window->menuBar ()->actions ())
    {
      QStringList entries;
      for (QAction *entry : menu->menu ()->actions ())
        entries.append (entry->isSeparator () ? "-" : entry->text ());
      menus.append (menu->text () + ": " + entries.join (","));
    }
  // Every menu and entry has its mnemonic; Open and Quit the platform's keys.
  EXPECT_EQ (menus,
             QStringList ({"&File: &Open...,Open &Recent,-,&Quit", "&Settings: &Options...", "&Help: &About..."}));
  EXPECT_EQ (window->findChild<QAction *> ("openRecentAct")->shortcut (), QKeySequence ("Ctrl+1"));
  EXPECT_EQ (window->findChild<QAction *> ("openAct")->shortcuts (), QKeySequence::keyBindings (QKeySequence::Open));
  EXPECT_EQ (window->findChild<QAction *> ("quitAct")->shortcuts (), QKeySequence::keyBindings (QKeySequence::Quit));
  EXPECT_FALSE (QKeySequence::keyBindings (QKeySequence::Open).isEmpty ());
  auto *logo = window->findChild<QGraphicsView *> ("logoView");
  ASSERT_NE (logo, nullptr);
  ASSERT_NE (logo->scene (), nullptr);
  EXPECT_EQ (logo->scene ()->itemsBoundingRect ().size (), QSizeF (400, 140));

  const QString shot = save_screenshot (*window, "main_window");
  ASSERT_FALSE (shot.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (shot)));

  trigger ("aboutAct");
  EXPECT_EQ (box_texts (), QStringList ({"Orvane API demo|Orvane API demo. API version 0.9."}));
}

TEST_F (main_window_fixture, cancelled_file_dialog_opens_nothing)
{
  int dialogs = 0;
  watcher.on_dialog = [&] (QDialog *dialog) {
    auto *files = qobject_cast<QFileDialog *> (dialog);
    ASSERT_NE (files, nullptr);
    EXPECT_EQ (files->windowTitle (), "Open File");
    ++dialogs;
    dialog->reject ();
  };
  trigger ("openRecentAct"); // nothing remembered yet: the dialog asks
  trigger ("openAct");
  EXPECT_EQ (dialogs, 2);
  EXPECT_TRUE (watcher.boxes.empty ());
  EXPECT_EQ (window->get_manager ()->is_connected (), 0);
  EXPECT_FALSE (settings.contains (key::last_data_file));
  EXPECT_FALSE (settings.contains (key::last_dir));
}

TEST_F (main_window_fixture, chosen_model_outside_the_local_folder_is_refused)
{
  set (key::run_jobs_on_cluster, true);
  set (key::local_path, folder.filePath ("proj"));
  set (key::remote_path, "/cluster/proj");
  QDir ().mkpath (folder.filePath ("proj/m"));
  QDir ().mkpath (folder.filePath ("proj2"));
  QString to_choose = folder.filePath ("proj2/a.data"); // a sibling that only starts like the folder
  QFile (to_choose).open (QIODevice::WriteOnly);
  QFile (folder.filePath ("proj/m/a.data")).open (QIODevice::WriteOnly);
  watcher.on_dialog = [&] (QDialog *dialog) {
    auto *files = qobject_cast<QFileDialog *> (dialog);
    ASSERT_NE (files, nullptr);
    files->selectFile (to_choose);
    static_cast<QDialog *> (files)->accept ();
  };
  trigger ("openAct");
  EXPECT_EQ (box_texts (), QStringList ({"Error|Model path have to start with " + folder.filePath ("proj")}));
  EXPECT_FALSE (settings.contains (key::last_data_file));

  // Inside: remembered in its local form, then the cluster road's first check.
  watcher.boxes.clear ();
  to_choose = folder.filePath ("proj/m/a.data");
  trigger ("openAct");
  EXPECT_EQ (box_texts (), QStringList ({"Error|Connection to remote cluster is not configured: host name is empty"}));
  EXPECT_EQ (settings.value (key::last_data_file).toString (), to_choose);
  EXPECT_EQ (settings.value (key::last_dir).toString (), folder.filePath ("proj/m"));
}

TEST_F (main_window_fixture, open_recent_maps_the_remembered_model)
{
  set (key::run_jobs_on_cluster, true);
  set (key::local_path, "/mnt/proj");
  set (key::remote_path, "/cluster/proj");
  set (key::last_data_file, "/mnt/project2/a.data");
  trigger ("openRecentAct");
  EXPECT_EQ (box_texts (), QStringList ({"Error|Model path have to start with /mnt/proj"}));

  watcher.boxes.clear ();
  set (key::last_data_file, "/mnt/proj/a.data");
  set (key::dispatcher_host, "127.0.0.1");
  trigger ("openRecentAct");
  EXPECT_EQ (box_texts (), QStringList ({"Error|Connection to remote cluster is not configured: user name is empty"}));
}

TEST_F (main_window_fixture, failed_cluster_connect_leaves_nothing_connected)
{
  set (key::run_jobs_on_cluster, true);
  set (key::dispatcher_host, "127.0.0.1");
  set (key::dispatcher_port, 1); // nothing listens there
  set (key::user_on_cluster, "u");
  set (key::local_path, "/mnt/proj");
  set (key::remote_path, "/cluster/proj");
  set (key::last_data_file, "/mnt/proj/a.data");
  trigger ("openRecentAct");
  ASSERT_EQ (watcher.boxes.size (), 1u);
  EXPECT_TRUE (watcher.boxes[0].text.startsWith ("Cannot connect to remote dispatcher, error description:\""))
    << watcher.boxes[0].text.toStdString ();
  EXPECT_EQ (window->get_manager ()->is_connected (), 0);
}

TEST_F (main_window_fixture, local_road_needs_the_simulator_path)
{
  set (key::last_data_file, copy_example ("black_oil.data"));
  trigger ("openRecentAct");
  EXPECT_EQ (box_texts (), QStringList ({"Error|Please, specify path to Orvane executable"}));
  EXPECT_EQ (window->get_manager ()->is_connected (), 0);
}

TEST_F (main_window_fixture, local_road_hands_on_a_started_compatible_job)
{
  const QString model = copy_example ("black_oil.data");
  use_local_stand_in (model);
  trigger ("openRecentAct");
  EXPECT_TRUE (window->get_manager ()->is_local_dispatcher ());
  ASSERT_TRUE (wait_until ([&] { return !handed.shown.empty () || !watcher.boxes.empty (); }));
  EXPECT_TRUE (watcher.boxes.empty ()) << box_texts ().join ("; ").toStdString ();
  ASSERT_EQ (handed.shown.size (), 1u);
  EXPECT_TRUE (handed.shown[0]->is_job_started ());
  EXPECT_EQ (handed.model_path, model);
  EXPECT_TRUE (handed.std_out.endsWith (".log")) << handed.std_out.toStdString ();
  EXPECT_TRUE (handed.released.empty ());
}

// Faults of the stand-in job, each with what the window reports; none may
// freeze the window, and a job that is not shown is released.
struct job_fault_case
{
  const char *fault;
  const char *box_text; // null: no box while the job never starts
};

class main_window_job_faults : public main_window_fixture, public testing::WithParamInterface<job_fault_case>
{
};

TEST_P (main_window_job_faults, leave_the_window_responsive)
{
  setenv ("ORVANE_STAND_IN_FAULT", GetParam ().fault, 1);
  use_local_stand_in (copy_example ("black_oil.data"));
  trigger ("openRecentAct");
  if (GetParam ().box_text == nullptr)
    {
      // The window answers while the job does not start.
      bool answered = false;
      QTimer::singleShot (300, [&] { answered = true; });
      EXPECT_TRUE (wait_until ([&] { return answered; }, 5000));
      QTest::qWait (1000);
      EXPECT_TRUE (handed.shown.empty ());
      EXPECT_TRUE (watcher.boxes.empty ());
      return;
    }
  ASSERT_TRUE (wait_until ([&] { return !watcher.boxes.empty (); }));
  EXPECT_EQ (box_texts ().first ().section ('|', 1).section ('"', 0, 0), GetParam ().box_text);
  EXPECT_TRUE (handed.shown.empty ());
  ASSERT_EQ (handed.released.size (), 1u);
  // A refused job was stopped: it ends without anyone waiting on it.
  EXPECT_TRUE (wait_until ([&] { return handed.released[0]->is_job_ended () != 0; }));
}

INSTANTIATE_TEST_SUITE_P (
  faults, main_window_job_faults,
  testing::Values (job_fault_case {"never_register", nullptr},
                   job_fault_case {"exit_before_register", "Error while waiting job to start, error description:"},
                   job_fault_case {"refuse_version_check", "Compatibility check failed, error description:"}),
  [] (const testing::TestParamInfo<job_fault_case> &info) { return std::string (info.param.fault); });

// A job that never starts: a busy cursor and a status line while it is
// awaited, then, after the set time, a message that says why, and the job
// is given up.
TEST_F (main_window_fixture, a_start_that_takes_too_long_is_given_up)
{
  setenv ("ORVANE_STAND_IN_FAULT", "never_register", 1);
  set (key::job_start_timeout_s, 1.5);
  use_local_stand_in (copy_example ("black_oil.data"));
  trigger ("openRecentAct");
  ASSERT_TRUE (window->get_manager ()->is_connected ());
  ASSERT_NE (QApplication::overrideCursor (), nullptr);
  EXPECT_EQ (QApplication::overrideCursor ()->shape (), Qt::BusyCursor);
  EXPECT_EQ (window->start_status_text (), "Starting the job of black_oil.data (at most 1.5 s)...");

  QElapsedTimer waited;
  waited.start ();
  ASSERT_TRUE (wait_until ([&] { return !watcher.boxes.empty (); }, 30000));
  EXPECT_GE (waited.elapsed (), 1000);
  EXPECT_EQ (box_texts (), QStringList ({"Error|Error while waiting job to start, error description:\"the job did not "
                                         "start within 1.5 s (setting job_start_timeout_s) and was given up; it is "
                                         "stopped should it start later\""}));
  EXPECT_TRUE (handed.shown.empty ());
  EXPECT_EQ (handed.released.size (), 1u);
  EXPECT_EQ (QApplication::overrideCursor (), nullptr);
  EXPECT_EQ (window->start_status_text (), "");
}
} // namespace

namespace
{
// The simulator's GUI program road: the stand-in plays the main window and
// the document; the window is slowed so that states can be seen.
struct gui_road_fixture : main_window_fixture
{
  void SetUp () override
  {
    setenv ("ORVANE_STAND_IN_STEP_MS", "200", 1);
    main_window_fixture::SetUp ();
    set (key::run_gui_jobs, true);
    set (key::path_to_console, QFileInfo (DEMO_TEST_CONSOLE_PATH).dir ().filePath ("Orvane"));
    set (key::last_data_file, copy_example ("black_oil.data"));
  }

  void TearDown () override
  {
    for (QWidget *widget : QApplication::topLevelWidgets ())
      if (qobject_cast<gui_control_window *> (widget) != nullptr)
        widget->close (); // deletes itself
    main_window_fixture::TearDown ();
    unsetenv ("ORVANE_STAND_IN_STEP_MS");
  }

  static gui_control_window *control_window ()
  {
    for (QWidget *widget : QApplication::topLevelWidgets ())
      if (auto *window = qobject_cast<gui_control_window *> (widget); window != nullptr && window->isVisible ())
        return window;
    return nullptr;
  }

  static QString status (gui_control_window *window) { return window->findChild<QLabel *> ("statusLabel")->text (); }

  // The stand-in's main window hosts its documents in its own process, which
  // the dispatcher does not know: the window's one process-id warning.
  QStringList boxes_but_process_id () const
  {
    QStringList texts;
    for (const QString &text : box_texts ())
      if (!text.contains ("GET_GUI_DOCUMENT_PROCESS_ID"))
        texts.append (text);
    return texts;
  }
};

TEST_F (gui_road_fixture, start_pause_and_close_a_document)
{
  trigger ("openRecentAct");
  EXPECT_TRUE (window->get_manager ()->is_connected_to_main_window ());
  gui_control_window *control = control_window ();
  ASSERT_NE (control, nullptr) << box_texts ().join ("; ").toStdString ();
  EXPECT_EQ (control->windowTitle (), settings.value (key::last_data_file).toString ());
  QPointer<gui_control_window> alive (control);

  control->findChild<QPushButton *> ("startButton")->click ();
  EXPECT_TRUE (wait_until ([&] { return status (control) == "Calculating"; }, 30000))
    << status (control).toStdString ();
  control->findChild<QPushButton *> ("pauseButton")->click ();
  EXPECT_TRUE (wait_until ([&] { return status (control) == "Paused"; }, 30000)) << status (control).toStdString ();
  EXPECT_EQ (boxes_but_process_id (), QStringList ());

  control->close ();
  EXPECT_TRUE (wait_until ([&] { return alive.isNull (); }, 5000)); // deleted on close, document freed
}

TEST_F (gui_road_fixture, a_failed_state_warns_once_and_closes)
{
  setenv ("ORVANE_STAND_IN_FAULT", "die_in_run", 1);
  trigger ("openRecentAct");
  gui_control_window *control = control_window ();
  ASSERT_NE (control, nullptr) << box_texts ().join ("; ").toStdString ();
  QPointer<gui_control_window> alive (control);
  control->findChild<QPushButton *> ("startButton")->click ();
  ASSERT_TRUE (wait_until ([&] { return alive.isNull (); }, 30000));
  QTest::qWait (1500); // two more poll intervals: no second warning
  const QStringList boxes = boxes_but_process_id ();
  ASSERT_EQ (boxes.size (), 1) << boxes.join ("; ").toStdString ();
  EXPECT_TRUE (boxes[0].startsWith ("Warning|"));
}
} // namespace

namespace
{
struct job_window_road_fixture : main_window_fixture
{
  bool intercepts_jobs () const override { return false; }
};

// Open Recent to the job window, run on to the next report date, close: the
// job is stopped and freed once its process has ended.
TEST_F (job_window_road_fixture, open_recent_run_and_close)
{
  use_local_stand_in (copy_example ("black_oil.data"));
  trigger ("openRecentAct");
  ASSERT_TRUE (wait_until (shown_job_is_paused_with_wells)) << box_texts ().join ("; ").toStdString ();
  ASSERT_TRUE (wait_until (shown_job_ran_to_next_report)) << box_texts ().join ("; ").toStdString ();
  job_window *shown = nullptr;
  for (QWidget *widget : QApplication::topLevelWidgets ())
    if (auto *candidate = qobject_cast<job_window *> (widget); candidate != nullptr && candidate->isVisible ())
      shown = candidate;
  ASSERT_NE (shown, nullptr);
  EXPECT_EQ (shown->log_text ().count ("Task paused"), 2);
  EXPECT_TRUE (watcher.boxes.empty ()) << box_texts ().join ("; ").toStdString ();

  QPointer<job_window> alive (shown);
  shown->close ();
  EXPECT_TRUE (wait_until ([&] { return alive.isNull () && job_reaper_t::instance ().pending () == 0; }));
}

job_window *visible_job_window ()
{
  for (QWidget *widget : QApplication::topLevelWidgets ())
    if (auto *candidate = qobject_cast<job_window *> (widget); candidate != nullptr && candidate->isVisible ())
      return candidate;
  return nullptr;
}

// The names of the wells a model file declares ("WELL <name> ..."), in order.
QStringList declared_wells (const QString &model)
{
  QFile file (model);
  EXPECT_TRUE (file.open (QIODevice::ReadOnly | QIODevice::Text));
  QStringList names;
  while (!file.atEnd ())
    {
      const QString line = QString::fromUtf8 (file.readLine ()).simplified ();
      if (line.startsWith ("WELL "))
        names.append (line.section (' ', 1, 1));
    }
  return names;
}

std::vector<std::string> example_models ()
{
  std::vector<std::string> names;
  for (const QString &name : QDir (DEMO_TEST_EXAMPLES).entryList ({"*.data"}, QDir::Files, QDir::Name))
    names.push_back (name.toStdString ());
  return names;
}

// Every model of examples/ opens through the open workflow (Open Recent on
// the local road) in a job window that shows its wells.
class every_example_model : public job_window_road_fixture, public testing::WithParamInterface<std::string>
{
};

TEST_P (every_example_model, opens_in_a_job_window_with_its_wells)
{
  const QString model = copy_example (GetParam ().c_str ());
  const QStringList wells = declared_wells (model);
  ASSERT_FALSE (wells.isEmpty ());
  use_local_stand_in (model);
  trigger ("openRecentAct");
  ASSERT_TRUE (wait_until (shown_job_is_paused_with_wells)) << box_texts ().join ("; ").toStdString ();
  job_window *shown = visible_job_window ();
  ASSERT_NE (shown, nullptr);
  QStringList names;
  for (int row = 0; row < shown->wells_tree_model ()->rowCount (); ++row)
    names.append (shown->wells_tree_model ()->item (row)->text ());
  EXPECT_EQ (names, wells);
  select_all_shown_wells ();
  EXPECT_EQ (shown->filter_model ()->rowCount (), wells.size ());
  EXPECT_EQ (shown->log_text (), "Task started\nTask paused");
  EXPECT_TRUE (watcher.boxes.empty ()) << box_texts ().join ("; ").toStdString ();
  QPointer<job_window> alive (shown);
  shown->close ();
  EXPECT_TRUE (wait_until ([&] { return alive.isNull () && job_reaper_t::instance ().pending () == 0; }));
}

INSTANTIATE_TEST_SUITE_P (examples, every_example_model, testing::ValuesIn (example_models ()),
                          [] (const testing::TestParamInfo<std::string> &info) {
                            return QString::fromStdString (info.param).section ('.', 0, 0).toStdString ();
                          });

// The unattended picture run meets an error dialog (the connection drops
// under the paused job): it ends at once with the dialog's text as its
// reason, and the picture is saved.
TEST_F (job_window_road_fixture, the_screenshot_run_ends_at_an_error_dialog_with_its_text)
{
  watcher.on_dialog = [] (QDialog *) {}; // the run answers the error dialog
  use_local_stand_in (copy_example ("black_oil.data"));
  const QString picture = folder.filePath ("run.png");
  int code = -1;
  QString reason;
  QElapsedTimer since_drop;
  start_screenshot_run (
    *window, picture,
    [&] {
      if (!since_drop.isValid () && shown_job_is_paused_with_wells ())
        {
          window->get_manager ()->disconnect ();
          since_drop.start ();
        }
      return false;
    },
    [] {}, 120000,
    [&] (int ended_code, const QString &why) {
      code = ended_code;
      reason = why;
    });
  ASSERT_TRUE (wait_until ([&] { return code >= 0; }));
  EXPECT_EQ (code, 1);
  ASSERT_TRUE (since_drop.isValid ()) << reason.toStdString ();
  EXPECT_LT (since_drop.elapsed (), 10000);
  EXPECT_TRUE (reason.startsWith ("Error: ")) << reason.toStdString ();
  EXPECT_FALSE (reason.contains ("in time")) << reason.toStdString ();
  EXPECT_TRUE (QFileInfo::exists (picture));
  EXPECT_TRUE (wait_until ([] { return visible_error_text ().isEmpty () && visible_job_window () == nullptr; }));
}

// The processes this one has started that still run (not zombies).
int running_children ()
{
  int count = 0;
  for (const QString &pid : QDir ("/proc").entryList (QDir::Dirs))
    {
      QFile stat ("/proc/" + pid + "/stat");
      if (!stat.open (QIODevice::ReadOnly))
        continue;
      // pid (comm) state ppid ...: the fields after the last ')'.
      const QString text = QString::fromUtf8 (stat.readAll ());
      const QStringList fields = text.mid (text.lastIndexOf (')') + 2).split (' ');
      if (fields.size () > 1 && fields[1].toLongLong () == getpid () && fields[0] != "Z")
        ++count;
    }
  return count;
}

// A model whose job runs is not launched again, however it is reached:
// Open Recent, a symbolic link, another path to the same file, File > Open.
// Its job window comes to the front; no process starts; the job's log is
// untouched.
TEST_F (job_window_road_fixture, a_running_model_is_not_launched_again)
{
  const QString model = copy_example ("black_oil.data");
  use_local_stand_in (model);
  trigger ("openRecentAct");
  ASSERT_TRUE (wait_until (shown_job_is_paused_with_wells)) << box_texts ().join ("; ").toStdString ();
  QPointer<job_window> shown (visible_job_window ());
  ASSERT_FALSE (shown.isNull ());
  // The job's log: the job goes on appending to it (every request it
  // answers); a second job would truncate it and start it anew.
  const QString log = folder.filePath ("RESULTS/black_oil.job.log");
  const auto read_log = [&log] {
    QFile file (log);
    EXPECT_TRUE (file.open (QIODevice::ReadOnly)) << log.toStdString ();
    return file.readAll ();
  };
  const QByteArray log_before = read_log ();
  const QByteArray first_line = log_before.left (log_before.indexOf ('\n') + 1);
  ASSERT_FALSE (first_line.isEmpty ());
  const int children = running_children ();
  ASSERT_GT (children, 0);

  QDir ().mkpath (folder.filePath ("elsewhere"));
  const QString link = folder.filePath ("elsewhere/link.data");
  ASSERT_TRUE (QFile::link (model, link));
  for (const QString &path : {model, link, folder.filePath ("elsewhere/../black_oil.data")})
    {
      SCOPED_TRACE (path.toStdString ());
      window->activateWindow ();
      set (key::last_data_file, path);
      trigger ("openRecentAct");
      EXPECT_EQ (window->statusBar ()->currentMessage (),
                 "The job of this model is already running: its window is brought to the front.");
      window->statusBar ()->clearMessage ();
    }
  watcher.on_dialog = [&link] (QDialog *dialog) {
    auto *files = qobject_cast<QFileDialog *> (dialog);
    ASSERT_NE (files, nullptr);
    files->selectFile (link);
    static_cast<QDialog *> (files)->accept ();
  };
  trigger ("openAct");
  EXPECT_EQ (window->statusBar ()->currentMessage (),
             "The job of this model is already running: its window is brought to the front.");
  EXPECT_TRUE (wait_until ([&] { return QApplication::activeWindow () == shown.data (); }, 5000));

  QTest::qWait (1500); // a launch would have started a process by now
  EXPECT_EQ (running_children (), children);
  const QByteArray log_after = read_log ();
  EXPECT_TRUE (log_after.startsWith (log_before));
  EXPECT_EQ (log_after.count (first_line), 1) << log_after.toStdString ();
  int job_windows = 0;
  for (QWidget *widget : QApplication::topLevelWidgets ())
    job_windows += qobject_cast<job_window *> (widget) != nullptr;
  EXPECT_EQ (job_windows, 1);
  EXPECT_FALSE (shown.isNull ());
  EXPECT_TRUE (watcher.boxes.empty ()) << box_texts ().join ("; ").toStdString ();

  // Once its window is closed, the model opens again.
  shown->close ();
  ASSERT_TRUE (wait_until ([&] { return shown.isNull () && job_reaper_t::instance ().pending () == 0; }));
  set (key::last_data_file, model);
  trigger ("openRecentAct");
  ASSERT_TRUE (wait_until (shown_job_is_paused_with_wells)) << box_texts ().join ("; ").toStdString ();
  EXPECT_NE (visible_job_window (), nullptr);
}

// A second open while the model's job is still starting launches nothing
// and says which job is starting.
TEST_F (main_window_fixture, a_model_whose_job_is_starting_is_not_launched_again)
{
  setenv ("ORVANE_STAND_IN_FAULT", "never_register", 1);
  use_local_stand_in (copy_example ("black_oil.data"));
  trigger ("openRecentAct");
  ASSERT_TRUE (window->get_manager ()->is_connected ());
  ASSERT_TRUE (wait_until ([] { return running_children () > 0; }, 30000));
  const int children = running_children ();
  trigger ("openRecentAct");
  EXPECT_EQ (box_texts (), QStringList ({"Orvane API demo|The job of black_oil.data is already starting: its window "
                                         "opens once it has started."}));
  QTest::qWait (1500);
  EXPECT_EQ (running_children (), children);
  EXPECT_EQ (window->start_status_text (), "Starting the job of black_oil.data (at most 60 s)...");
  EXPECT_TRUE (handed.shown.empty ());
}

// A model whose job's window has closed but whose job is still ending (the
// reaper holds it) launches nothing either: the first job still writes its
// results. The job here is one of another manager that never connected, so
// it stays held until freed.
TEST_F (main_window_fixture, a_model_whose_job_is_still_ending_is_not_launched_again)
{
  const QString model = copy_example ("black_oil.data");
  use_local_stand_in (model);
  Orvapi_manager_t *other = nullptr;
  ASSERT_TRUE (Orvapi::orvn_create_manager (&other).ok ());
  Orvapi_job_t *ending = nullptr;
  ASSERT_TRUE (other->get_job_by_id (7, ending).ok ());
  job_reaper_t &reaper = job_reaper_t::instance ();
  reaper.hand_over (ending, folder.filePath ("elsewhere/../black_oil.data"));
  EXPECT_TRUE (reaper.holds_job_of (model));
  EXPECT_FALSE (reaper.holds_job_of (folder.filePath ("other.data")));
  trigger ("openRecentAct");
  EXPECT_EQ (box_texts (), QStringList ({"Orvane API demo|The job of black_oil.data is still ending: open the model "
                                         "again once it has ended."}));
  EXPECT_EQ (running_children (), 0);
  reaper.free_all ();
  EXPECT_FALSE (reaper.holds_job_of (model));
  Orvapi::orvn_free_manager (other);
}

// File > Quit with a job window open: the window closes as its own close
// does, the job is stopped and ends, and the program is told to quit.
TEST_F (job_window_road_fixture, quit_ends_the_job_windows_their_jobs_and_the_program)
{
  use_local_stand_in (copy_example ("black_oil.data"));
  trigger ("openRecentAct");
  ASSERT_TRUE (wait_until (shown_job_is_paused_with_wells)) << box_texts ().join ("; ").toStdString ();
  EXPECT_GT (running_children (), 0);
  QPointer<job_window> shown (visible_job_window ());
  ASSERT_FALSE (shown.isNull ());

  QEventLoop program; // stands for the application's loop, which Quit ends
  QTimer::singleShot (0, [this] { trigger ("quitAct"); });
  QTimer::singleShot (60000, &program, [&program] { program.exit (2); });
  EXPECT_EQ (program.exec (), 0);
  EXPECT_TRUE (shown.isNull ());
  EXPECT_EQ (visible_job_window (), nullptr);
  EXPECT_FALSE (window->isVisible ());
  EXPECT_EQ (job_reaper_t::instance ().pending (), 0);
  EXPECT_EQ (running_children (), 0);
  EXPECT_TRUE (watcher.boxes.empty ()) << box_texts ().join ("; ").toStdString ();
}
} // namespace

namespace
{
// The cluster road against the library's dispatcher in another process,
// playing the cluster's: it connects and registers the program, then refuses
// the user's authentication (a local queue has no users). The failure is
// reported with the dispatcher's text and nothing stays connected.
TEST_F (main_window_fixture, cluster_road_against_a_dispatcher_process)
{
  QProcess host;
  host.start (DISPATCHER_HOST_PATH, {DEMO_TEST_CONSOLE_PATH, folder.filePath ("dispatcher.log"), "tcp"});
  ASSERT_TRUE (host.waitForStarted (30000));
  ASSERT_TRUE (wait_until ([&] { return host.canReadLine (); }, 30000));
  const QString line = QString::fromUtf8 (host.readLine ()).trimmed ();
  ASSERT_TRUE (line.startsWith ("tcp ")) << line.toStdString ();

  Orvapi_string crypted;
  EXPECT_TRUE (Orvapi::encrypt_password_checked (Orvapi_string ("p"), crypted).ok ());
  set (key::run_jobs_on_cluster, true);
  set (key::dispatcher_host, "127.0.0.1");
  set (key::dispatcher_port, line.section (' ', 1).toInt ());
  set (key::user_on_cluster, "u");
  set (key::encrypted_password, QString::fromUtf8 (crypted.c_str ()));
  set (key::local_path, folder.path ());
  set (key::remote_path, folder.path ());
  set (key::last_data_file, copy_example ("black_oil.data"));
  trigger ("openRecentAct");
  ASSERT_EQ (watcher.boxes.size (), 1u) << box_texts ().join ("; ").toStdString ();
  EXPECT_EQ (watcher.boxes[0].title, "Error");
  EXPECT_TRUE (watcher.boxes[0].text.startsWith ("Cannot connect to remote dispatcher, error description:\""))
    << watcher.boxes[0].text.toStdString ();
  EXPECT_TRUE (watcher.boxes[0].text.contains ("AUTHENTICATE")) << watcher.boxes[0].text.toStdString ();
  EXPECT_EQ (window->get_manager ()->is_connected (), 0);
  host.closeWriteChannel ();
  EXPECT_TRUE (host.waitForFinished (60000));
}
} // namespace
