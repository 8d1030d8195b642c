#include <QApplication>

#include "gui/demo_resources.h"

int main (int argc, char **argv)
{
  QApplication app (argc, argv);
  init_demo_resources ();
  return 0;
}
