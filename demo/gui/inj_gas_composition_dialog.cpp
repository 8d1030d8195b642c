/*
 * Keeps the fractions in values and mirrors them in spin boxes. shown records what each box
 * displayed after the last write, so take_edits can tell a box the user edited from one that only
 * shows a rounded value (value_to_send). Every path that changes values ends with show_values, so
 * shown stays in step with the boxes. Those paths are the construction, the Normalize button and
 * read_back.
 */
#include "gui/inj_gas_composition_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/api_text.h"
#include "core/well_controls.h"

inj_gas_composition_dialog_t::inj_gas_composition_dialog_t (int count, const Orvapi_string *names,
                                                            const double *fractions, QWidget *parent)
  : QDialog (parent)
{
  setWindowTitle ("Injected Gas Composition");
  // A negative count gives no rows. names and fractions are read only for i < count.
  count = count < 0 ? 0 : count;
  auto *layout = new QVBoxLayout (this);
  layout->setContentsMargins (3, 1, 3, 3);
  for (int i = 0; i < count; ++i)
    {
      auto *row = new QHBoxLayout ();
      row->setContentsMargins (0, 0, 0, 0);
      auto *label = new QLabel (this);
      label->setTextFormat (Qt::PlainText);
      label->setText (names != nullptr ? text_of (names[i]) : QString ());
      auto *spin = new QDoubleSpinBox (this);
      spin->setDecimals (control_value_decimals);
      spin->setRange (0.0, 1.0);
      spin->setSingleStep (0.01);
      row->addWidget (label);
      row->addWidget (spin);
      layout->addLayout (row);
      spin_boxes.push_back (spin);
      values.push_back (fractions != nullptr ? fractions[i] : 0.0);
    }
  // -1 lies outside the boxes' range of 0 to 1.
  shown.assign (values.size (), -1.0);
  auto *normalize = new QPushButton ("Normalize Fractions", this);
  connect (normalize, &QPushButton::clicked, this, &inj_gas_composition_dialog_t::normalize_fractions);
  layout->addWidget (normalize);
  auto *buttons = new QDialogButtonBox (QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
  connect (buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect (buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget (buttons);
  // Sets shown to what the boxes display before taking any edit.
  ::normalize_fractions (&values);
  show_values ();
}

void inj_gas_composition_dialog_t::take_edits ()
{
  for (std::size_t i = 0; i < values.size (); ++i)
    values[i] = value_to_send (values[i], shown[i], spin_boxes[i]->value ());
}

void inj_gas_composition_dialog_t::show_values ()
{
  for (std::size_t i = 0; i < values.size (); ++i)
    {
      spin_boxes[i]->setValue (values[i]);
      // The value is read back from the box rather than taken from values, because setValue clamps
      // to the range and rounds to the box's decimals. shown then holds what the user actually
      // sees.
      shown[i] = spin_boxes[i]->value ();
    }
}

void inj_gas_composition_dialog_t::normalize_fractions ()
{
  take_edits ();
  ::normalize_fractions (&values);
  show_values ();
}

void inj_gas_composition_dialog_t::read_back (double *out)
{
  // This goes through the slot, so any edits are taken and normalized before the copy. out must
  // have room for component_count () doubles.
  normalize_fractions ();
  std::copy (values.begin (), values.end (), out);
}
