#pragma once

// Edits of the well control dialog that its tests share.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>

#include <functional>

#include "gui/well_limits_dialog.h"

using well_dialog_edit_t = std::function<void (well_limits_dialog &)>;

// The dialog's widget of that name (a test failure when there is none).
template <class T>
T *dialog_widget (well_limits_dialog &dialog, const char *name)
{
  T *found = dialog.findChild<T *> (name);
  EXPECT_NE (found, nullptr) << name;
  return found;
}

// The well made an injector of the given phase, its rate limit ticked at
// 500, its efficiency factor set.
inline well_dialog_edit_t make_injector (int phase, double efficiency)
{
  return [phase, efficiency] (well_limits_dialog &d) {
    dialog_widget<QRadioButton> (d, "injectorWellRadioButton")->setChecked (true);
    auto *phases = dialog_widget<QComboBox> (d, "injectorPhaseComboBox");
    phases->setCurrentIndex (phases->findData (phase));
    dialog_widget<QCheckBox> (d, "injectorRateLimitCheckBox")->setChecked (true);
    dialog_widget<QDoubleSpinBox> (d, "injectorRateLimitSpinBox")->setValue (500);
    dialog_widget<QDoubleSpinBox> (d, "wefacInjSpinBox")->setValue (efficiency);
  };
}
