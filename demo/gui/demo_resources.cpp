#include "gui/demo_resources.h"

#include <QtGlobal>

void init_demo_resources ()
{
  Q_INIT_RESOURCE (demo_resources);
}
