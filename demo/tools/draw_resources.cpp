// Draws the program's two images into the given folder:
// logo_400x140a.png (400 x 140, RGBA) and run.png (32 x 32, RGBA, a green
// arrow pointing right), and each again at twice the size for screens of
// more than 96 dpi (logo_400x140a@2x.png, run@2x.png, which Qt picks for
// icons and high-DPI pixmaps). Run once by hand when the images change; the
// PNGs are kept in the repository:
//   QT_QPA_PLATFORM=offscreen ./draw_demo_resources demo/resources
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace
{
// An empty image of the size times scale, and a painter that draws on it in
// the size's coordinates.
QImage blank_image (int width, int height, int scale)
{
  QImage image (width * scale, height * scale, QImage::Format_ARGB32);
  image.fill (Qt::transparent);
  return image;
}

QImage draw_logo (int scale)
{
  QImage image = blank_image (400, 140, scale);
  QPainter painter (&image);
  painter.setRenderHint (QPainter::Antialiasing);
  painter.setRenderHint (QPainter::TextAntialiasing);
  painter.scale (scale, scale);

  // Three layers of rock over a rising bubble: a tank of fluid in section.
  const QColor layers[] = {QColor (0x2f, 0x5d, 0x8a), QColor (0x3f, 0x7f, 0xb5), QColor (0x7f, 0xb8, 0xe0)};
  for (int i = 0; i < 3; ++i)
    {
      QPainterPath band;
      const double top = 22 + i * 32;
      band.moveTo (12, top);
      band.cubicTo (50, top - 14, 90, top + 14, 128, top);
      band.lineTo (128, top + 26);
      band.cubicTo (90, top + 40, 50, top + 12, 12, top + 26);
      band.closeSubpath ();
      painter.fillPath (band, layers[i]);
    }
  painter.setPen (QPen (QColor (0x1d, 0x3a, 0x55), 3));
  painter.drawLine (70, 8, 70, 128);
  painter.setBrush (QColor (0xf2, 0xa9, 0x00));
  painter.setPen (Qt::NoPen);
  painter.drawEllipse (QPointF (70, 118), 9, 9);

  QFont title ("Sans", 34, QFont::Bold);
  painter.setFont (title);
  painter.setPen (QColor (0x1d, 0x3a, 0x55));
  painter.drawText (QRect (144, 18, 256, 60), Qt::AlignLeft | Qt::AlignVCenter, "Orvane");
  QFont subtitle ("Sans", 15);
  painter.setFont (subtitle);
  painter.setPen (QColor (0x3f, 0x7f, 0xb5));
  painter.drawText (QRect (146, 78, 254, 40), Qt::AlignLeft | Qt::AlignVCenter, "API demonstration");
  return image;
}

QImage draw_run_icon (int scale)
{
  QImage image = blank_image (32, 32, scale);
  QPainter painter (&image);
  painter.setRenderHint (QPainter::Antialiasing);
  painter.scale (scale, scale);
  QPainterPath arrow;
  arrow.moveTo (4, 11);
  arrow.lineTo (16, 11);
  arrow.lineTo (16, 4);
  arrow.lineTo (29, 16);
  arrow.lineTo (16, 28);
  arrow.lineTo (16, 21);
  arrow.lineTo (4, 21);
  arrow.closeSubpath ();
  QLinearGradient fill (0, 4, 0, 28);
  fill.setColorAt (0, QColor (0x6c, 0xd1, 0x4f));
  fill.setColorAt (1, QColor (0x2e, 0x8b, 0x22));
  painter.setPen (QPen (QColor (0x1f, 0x5e, 0x17), 1.5));
  painter.setBrush (fill);
  painter.drawPath (arrow);
  return image;
}
} // namespace

int main (int argc, char **argv)
{
  QGuiApplication app (argc, argv);
  QTextStream err (stderr);
  if (argc != 2)
    {
      err << "usage: draw_demo_resources FOLDER\n";
      return 2;
    }
  const QDir folder (QString::fromLocal8Bit (argv[1]));
  bool saved = true;
  for (const int scale : {1, 2})
    {
      const QString suffix = scale == 1 ? QString () : QString ("@%1x").arg (scale);
      saved = saved && draw_logo (scale).save (folder.filePath ("logo_400x140a" + suffix + ".png"), "PNG")
              && draw_run_icon (scale).save (folder.filePath ("run" + suffix + ".png"), "PNG");
    }
  if (!saved)
    {
      err << "cannot write the images into " << folder.path () << "\n";
      return 1;
    }
  return 0;
}
