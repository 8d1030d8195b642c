#pragma once

#include <QDialog>

#include <vector>

#include "Orvapi.h"

class QDoubleSpinBox;

// Modal editor of an injected gas's mole fractions, one spin box (0 to 1,
// six decimals) per hydrocarbon component. The fractions are kept as
// doubles: a box the user did not touch keeps its exact value, an edited
// one takes the box's value. "Normalize Fractions" (and the read-back, and
// the construction) make them add up to 1 (normalize_fractions). GUI thread.
class inj_gas_composition_dialog_t : public QDialog
{
  Q_OBJECT

public:
  // names and fractions: count entries each (fractions may be null: zeros).
  inj_gas_composition_dialog_t (int count, const Orvapi_string *names, const double *fractions,
                                QWidget *parent = nullptr);

  // Normalizes, then copies the count fractions into out.
  void read_back (double *out);
  int component_count () const { return static_cast<int> (values.size ()); }
  QDoubleSpinBox *spin_box (int i) const { return spin_boxes[static_cast<std::size_t> (i)]; }

public slots:
  void normalize_fractions ();

private:
  void take_edits ();
  void show_values ();

  std::vector<double> values;
  std::vector<double> shown;
  std::vector<QDoubleSpinBox *> spin_boxes;
};
