/*
 * Counts uses of a used window: window_use_t holds the nearest one above a widget for its
 * lifetime, and the last release runs any close held back meanwhile.
 */
#include "gui/window_use.h"

#include <QDialog>

bool used_window_t::may_close_now ()
{
  if (uses == 0)
    return true;
  close_held = true;
  return false;
}

void used_window_t::release ()
{
  // The count drops first, and the held close is cleared before close_now runs.
  if (--uses > 0 || !close_held)
    return;
  close_held = false;
  close_now ();
}

window_use_t::window_use_t (QWidget *widget)
{
  for (QWidget *above = widget; above != nullptr && window == nullptr; above = above->parentWidget ())
    window = dynamic_cast<used_window_t *> (above);
  if (window != nullptr)
    window->hold ();
}

window_use_t::~window_use_t ()
{
  if (window != nullptr)
    window->release ();
}

int exec_modal (QDialog &dialog)
{
  const window_use_t use (&dialog);
  return dialog.exec ();
}
