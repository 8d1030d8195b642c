#pragma once

// Edits of the well control dialog that its tests share.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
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

// Single edits, for tables of cases: a status picked, a combo's value
// picked, a row ticked or not, a value typed, a button pressed.
inline well_dialog_edit_t pick_status (const char *radio)
{
  return [radio] (well_limits_dialog &d) { dialog_widget<QRadioButton> (d, radio)->setChecked (true); };
}

inline well_dialog_edit_t pick_value (const char *combo, int value)
{
  return [combo, value] (well_limits_dialog &d) {
    auto *box = dialog_widget<QComboBox> (d, combo);
    box->setCurrentIndex (box->findData (value));
  };
}

inline well_dialog_edit_t set_tick (const char *check_box, bool on)
{
  return [check_box, on] (well_limits_dialog &d) { dialog_widget<QCheckBox> (d, check_box)->setChecked (on); };
}

inline well_dialog_edit_t set_value (const char *spin_box, double value)
{
  return [spin_box, value] (well_limits_dialog &d) { dialog_widget<QDoubleSpinBox> (d, spin_box)->setValue (value); };
}

inline well_dialog_edit_t press (const char *button)
{
  return [button] (well_limits_dialog &d) { dialog_widget<QPushButton> (d, button)->click (); };
}
