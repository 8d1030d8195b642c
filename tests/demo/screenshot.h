#pragma once

// Renders a widget offscreen (QWidget::grab) into the tests' output folder
// as <name>.png and tells whether the picture is more than one flat colour.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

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
