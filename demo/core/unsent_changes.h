#pragma once

#include <QString>
#include <QStringList>

#include "core/well_controls.h"

// What the user changed on a page of the well control dialog that an Ok
// will not send. The dialog shows a producer page and an injector page; an
// Ok sends the page of the status chosen (none for Shut or Stop), so edits
// on another page would be dropped. The dialog says so before it sends.
// Pure functions; GUI thread.

// The controls of one page (page: the producer or the injector status) that
// `shown` changes from `loaded`, by the names the page shows them under, in
// page order:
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
QStringList changed_on_page (int page, const well_controls_t &loaded, const well_controls_t &shown,
                             int math_model_type);

// What the dialog says before sending when an Ok of `status` leaves changes
// unsent (producer_changes, injector_changes: changed_on_page of each page
// not sent), naming the well, the pages and the controls; the empty text
// when nothing changed is left unsent. The page of the status sent is not
// named even when its list is given. It ends with a second line: that
// another Ok sends without them.
QString unsent_changes_text (const QString &well_name, int status, const QStringList &producer_changes,
                             const QStringList &injector_changes);
