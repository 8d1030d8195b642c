#pragma once

#include <QString>

#include <vector>

#include "core/well_controls.h"

// What the user changed on a page of the well control dialog that an Ok
// will not send. The dialog shows a producer page and an injector page; an
// Ok sends the page of the status chosen (none for Shut or Stop), so edits
// on another page would be dropped. The dialog says so before it sends,
// and says it again whenever those edits have changed since. Pure
// functions; GUI thread.

// One control changed on a page, by the name the page shows it under, with
// what it holds: the target or phase chosen; a row's tick and, when ticked,
// its value; the efficiency factor; the gas fractions. Two are the same
// when they name the same control holding the same values (NaN as NaN).
struct unsent_edit_t
{
  QString control;
  std::vector<double> holds;

  bool operator== (const unsent_edit_t &other) const;
  bool operator!= (const unsent_edit_t &other) const { return !(*this == other); }
};

// The controls of one page (page: the producer or the injector status) that
// `shown` changes from `loaded`, in page order:
// - "Target" (and the injector's "Phase"): one chosen other than loaded (a
//   target kept as in force is not chosen: no change);
// - a row's text: its tick differs from the loaded one, or it is ticked
//   with another value (an unticked row sends no value);
// - the thermal rows the model shows, alike (injector page);
// - "WEFAC": another efficiency factor;
// - "Injected Gas Composition": one chosen (injector page; never loaded).
// `shown` holds the page's values as an Ok of that status would send them
// (value_to_send: a value left as shown is the loaded one exactly, so a
// value changed and then changed back is no change).
std::vector<unsent_edit_t> changed_on_page (int page, const well_controls_t &loaded, const well_controls_t &shown,
                                            int math_model_type);

// What an Ok of `status` leaves unsent: the edits on each page that status
// does not send (the page it sends, and both pages when no status is
// chosen, as nothing is sent then: none). Equal when the status and every
// edit left unsent are the same, value for value: the dialog sends without
// them only when they are those it told.
struct unsent_changes_t
{
  int status = ORVN_WELL_STATUS__INVALID;
  std::vector<unsent_edit_t> producer, injector;

  bool is_empty () const { return producer.empty () && injector.empty (); }
  bool operator== (const unsent_changes_t &other) const;
  bool operator!= (const unsent_changes_t &other) const { return !(*this == other); }
};

// as_producer, as_injector: the controls as an Ok of each status would send
// them.
unsent_changes_t unsent_changes_of (int status, const well_controls_t &loaded, const well_controls_t &as_producer,
                                    const well_controls_t &as_injector, int math_model_type);

// What the dialog says before sending when an Ok leaves changes unsent,
// naming the well, the status, the pages and the controls; the empty text
// when nothing is left unsent. It ends with a second line: that another Ok
// sends without them.
QString unsent_changes_text (const QString &well_name, const unsent_changes_t &changes);
