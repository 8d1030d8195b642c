// Checks a picture that scripts/demo --screenshot saved: a PNG of at least
// 800 x 600 pixels that is more than one flat colour. Exit code 0 when it
// is, 1 (with the reason) when not.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main (int argc, char **argv)
{
  if (argc != 2)
    {
      std::fprintf (stderr, "usage: demo_png_check FILE.png\n");
      return 2;
    }
  const QImage image (QString::fromLocal8Bit (argv[1]), "PNG");
  if (image.isNull ())
    {
      std::fprintf (stderr, "demo_png_check: %s is no readable PNG\n", argv[1]);
      return 1;
    }
  if (image.width () < 800 || image.height () < 600)
    {
      std::fprintf (stderr, "demo_png_check: %dx%d is smaller than 800x600\n", image.width (), image.height ());
      return 1;
    }
  const QRgb first = image.pixel (0, 0);
  for (int y = 0; y < image.height (); ++y)
    for (int x = 0; x < image.width (); ++x)
      if (image.pixel (x, y) != first)
        {
          std::printf ("demo_png_check: %s: %dx%d, not blank\n", argv[1], image.width (), image.height ());
          return 0;
        }
  std::fprintf (stderr, "demo_png_check: %s is one flat colour\n", argv[1]);
  return 1;
}
