#include "gui/demo_resources.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QtGlobal>

void init_demo_resources ()
{
  Q_INIT_RESOURCE (demo_resources);
}

void enable_high_dpi_scaling ()
{
  QCoreApplication::setAttribute (Qt::AA_EnableHighDpiScaling);
  QCoreApplication::setAttribute (Qt::AA_UseHighDpiPixmaps);
  // A real screen's DPI gives its factor as it is (144 dpi: 1.5). The
  // screens of the offscreen and minimal platforms have a made-up DPI
  // whose factor (about 1.04) rounds to 1; QT_SCALE_FACTOR scales them.
  const QByteArray platform = qgetenv ("QT_QPA_PLATFORM");
  if (!platform.startsWith ("offscreen") && !platform.startsWith ("minimal"))
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy (Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

QPixmap logo_pixmap ()
{
  // The icon picks the "@2x" image where the screen needs more pixels.
  return QIcon (":/logo_400x140a.png").pixmap (QSize (400, 140));
}
