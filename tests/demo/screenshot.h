#pragma once

// Renders a widget offscreen (QWidget::grab), alone or with a message box
// beside it, into the tests' output folder as <name>.png, and tells whether
// the picture is more than one flat colour.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <set>

inline bool is_blank (const QImage &image)
{
  if (image.isNull ())
    return true;
  const QRgb first = image.pixel (0, 0);
  for (int y = 0; y < image.height (); y += 2)
    for (int x = 0; x < image.width (); x += 2)
      if (image.pixel (x, y) != first)
        return false;
  return true;
}

// The saved file's path, or the empty text when it cannot be written.
inline QString save_screenshot (QWidget &widget, const QString &name)
{
  widget.show ();
  const QImage image = widget.grab ().toImage ();
  QDir ().mkpath (DEMO_TEST_OUTPUT);
  const QString path = QDir (DEMO_TEST_OUTPUT).filePath (name + ".png");
  return image.save (path, "PNG") ? path : QString ();
}

// The dialog with its message box beside it (a grab shows no window frame,
// so the box would hide the rows it speaks of), in the tests' output folder
// as <name>.png; the file's path, or the empty text when it cannot be
// written.
inline QString save_with_box (QWidget &dialog, const QImage &box, const QString &name)
{
  // Drawn pixel for pixel, whatever the screen's scale.
  QImage shown = dialog.grab ().toImage ();
  QImage beside = box;
  shown.setDevicePixelRatio (1);
  beside.setDevicePixelRatio (1);
  const int gap = 12;
  QImage image (shown.width () + gap + beside.width (), std::max (shown.height (), beside.height ()),
                QImage::Format_ARGB32);
  image.fill (Qt::darkGray);
  QPainter painter (&image);
  painter.drawImage (QPoint (0, 0), shown);
  painter.drawImage (QPoint (shown.width () + gap, 0), beside);
  painter.end ();
  QDir ().mkpath (DEMO_TEST_OUTPUT);
  const QString path = QDir (DEMO_TEST_OUTPUT).filePath (name + ".png");
  return image.save (path, "PNG") ? path : QString ();
}
