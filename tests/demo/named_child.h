#pragma once

#include <gtest/gtest.h>

#include <QWidget>

// The widget of the given type and object name under `parent`; a missing one
// fails the test where it is asked for (and gives nullptr).
template <class T>
T *child (QWidget &parent, const char *name)
{
  T *found = parent.findChild<T *> (name);
  EXPECT_NE (found, nullptr) << name;
  return found;
}
