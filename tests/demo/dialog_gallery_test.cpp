// Every window and dialog of the program as a user meets them on one
// compositional stand-in job, rendered to the tests' output folder as
// gallery_<name>_<dpi>dpi.png (96 dpi, or 144 under QT_SCALE_FACTOR=1.5):
// each opens within the screen (as far as it can shrink), with its own
// title, and shows its tables and texts whole where the screen has room for
// them; the run icon and the logo are drawn at the screen's resolution.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "app/main_window.h"
#include "core/well_table_model.h"
#include "gui/error_dialog.h"
#include "gui/inj_gas_composition_dialog.h"
#include "gui/ipr_dialog.h"
#include "gui/job_window.h"
#include "gui/options_dialog.h"
#include "gui/shown_props_dialog.h"
#include "gui/static_data_dialog.h"
#include "gui/well_limits_dialog.h"
#include "gui/window_fit.h"
#include "modal_watcher.h"
#include "screenshot.h"
#include "stand_in_job.h"

namespace
{
int screen_dpi ()
{
  return static_cast<int> (std::lround (96 * qApp->devicePixelRatio ()));
}

// Shows the window, checks that it lies within its screen and that each
// scroll area shows its content whole where the screen has room for it,
// and saves its picture.
void look_at (QWidget &window, const QString &name, const QString &title)
{
  SCOPED_TRACE (name.toStdString ());
  EXPECT_EQ (window.windowTitle (), title);
  window.show ();
  QTest::qWait (20);
  // Within the screen, unless the window cannot be made that small (the
  // offscreen screen of the tests is 800 x 600 device pixels).
  const QRect screen = QGuiApplication::primaryScreen ()->availableGeometry ();
  const QSize least = window.minimumSizeHint ().expandedTo (window.minimumSize ());
  EXPECT_LE (window.width (), std::max (screen.width (), least.width ()));
  EXPECT_LE (window.height (), std::max (screen.height (), least.height ()));
  for (QAbstractScrollArea *area : window.findChildren<QAbstractScrollArea *> ())
    {
      if (!area->isVisibleTo (&window) || qobject_cast<QTreeView *> (area) != nullptr)
        continue;
      const QSize content = content_size (area);
      if (content.width () + 40 < screen.width () / 2 && content.height () + 40 < screen.height () / 4)
        {
          EXPECT_FALSE (area->horizontalScrollBar ()->isVisible ()) << area->objectName ().toStdString ();
          EXPECT_FALSE (area->verticalScrollBar ()->isVisible ()) << area->objectName ().toStdString ();
        }
    }
  const QString path = save_screenshot (window, QString ("gallery_%1_%2dpi").arg (name).arg (screen_dpi ()));
  ASSERT_FALSE (path.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (path)));
}

const Orvapi_string *names_or_null (const std::vector<Orvapi_string> &names)
{
  return names.empty () ? nullptr : names.data ();
}
} // namespace

TEST (dialog_gallery, every_window_of_a_compositional_job)
{
  stand_in_job job ("compositional.data");
  ASSERT_TRUE (job.ready ());
  modal_watcher watcher;
  const QString model = QString::fromStdString (job.model_path);
  const QString out = QString::fromUtf8 (job.std_out.c_str ());
  const QString err = QString::fromUtf8 (job.std_err.c_str ());
  Orvapi_well_data_requester_t *wells = job.well_requester ();

  // The main window with its logo, at the screen's resolution.
  main_window main;
  auto *logo = main.findChild<QGraphicsView *> ("logoView");
  ASSERT_NE (logo, nullptr);
  const auto items = logo->scene ()->items ();
  ASSERT_EQ (items.size (), 1);
  const QPixmap logo_pixmap = static_cast<QGraphicsPixmapItem *> (items[0])->pixmap ();
  EXPECT_DOUBLE_EQ (logo_pixmap.devicePixelRatio (), qApp->devicePixelRatio ());
  EXPECT_EQ (logo->scene ()->itemsBoundingRect ().size ().toSize (), QSize (400, 140));
  look_at (main, "main_window", "Orvane API demo");
  options_dialog options (new QSettings ("Quillmark", "Orvane", &main));
  look_at (options, "options_dialog", "Options");

  QPointer<job_window> window = new job_window (job.release_job (), model, out, err);
  window->show ();
  ASSERT_TRUE (QTest::qWaitFor ([&] { return window.isNull () || window->is_set_up (); }, 90000));
  ASSERT_FALSE (window.isNull ());
  window->findChild<QTreeView *> ("wellsTreeView")->selectAll ();
  // The run icon is drawn from the image that suits the screen.
  auto *run = window->findChild<QToolButton *> ("calculateStepToolButton");
  const QPixmap icon = run->icon ().pixmap (window->windowHandle (), run->iconSize ());
  EXPECT_EQ (icon.size (), run->iconSize () * qApp->devicePixelRatio ());
  look_at (*window, "job_window", window->windowTitle ());
  EXPECT_TRUE (window->windowTitle ().startsWith ("Orvane API Demo - "));

  {
    // The window's dialogs go before the window.
    static_data_dialog_t *statics_dialog = window->static_data_window ();
    const static_data_struct_t &statics = window->shown_data ().static_data;
    look_at (*statics_dialog, "static_data_compositional", "Static Model Data - " + model);
    QStringList kinds;
    for (int i = 0; i < statics.property_kind_count; ++i)
      kinds.append (component_property_name (statics.property_kinds[std::size_t (i)]));
    shown_props_dialog_t props ("Shown Props", kinds, statics_dialog->shown_props (), statics_dialog);
    look_at (props, "shown_props", "Shown Props");
    shown_props_dialog_t params ("Shown Params", window->table_model ()->item_display_names (), {0, 1, 2}, window);
    look_at (params, "shown_params", "Shown Params");

    // The gas injector's controls and its injected gas.
    well_limits_dialog controls (wells, statics.math_model_type, 1, "GINJ", statics, window);
    look_at (controls, "well_controls_gas_injector", "Well 'GINJ'");
    std::vector<double> fractions (std::size_t (statics.hydrocarbon_component_count), 0.0);
    inj_gas_composition_dialog_t gas (statics.hydrocarbon_component_count,
                                      names_or_null (statics.hydrocarbon_component_names), fractions.data (),
                                      &controls);
    look_at (gas, "injected_gas_composition", "Injected Gas Composition");

    Orvapi_version_t version (0, 9);
    ipr_dialog ipr (wells, 0, "PROD", ORVN_WELL_STATUS__PRODUCER, ORVN_API_PHASE__INVALID,
                    statics.hydrocarbon_component_count, names_or_null (statics.hydrocarbon_component_names), &version,
                    statics.unit_system, window);
    look_at (ipr, "ipr_producer", "IPR table for well 'PROD'");

    error_dialog_t error ("component index 4 is out of range: the model has 4 components", out, err, window);
    look_at (error, "error", "Error");
    EXPECT_TRUE (watcher.boxes.empty ()) << watcher.boxes.front ().text.toStdString ();
  }
  window->close ();
  QTest::qWait (1);
}
