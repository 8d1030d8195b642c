#pragma once

#include <QString>

#include "Orvapi.h"
#include "core/well_control_access.h"
#include "core/well_controls.h"

// Putting a well back on the controls the well control dialog loaded when it
// opened, after the job refused a call of an Ok part-way: every part that
// the refused sending changed is sent again with its loaded value, in
// sending order, each tried even after another failed, and without a check
// (the loaded controls were those in force). The parts that do not act for
// the well's status go back too (a producer's injector target and limits
// sent on the way to making it an injector): a client reads them all. Limits
// go back as the kinds enabled and their values; a limit the sending
// enabled that was disabled gets its loaded value back (enabled with it,
// then disabled again).
//
// What cannot be put back is reported as left as sent: a part whose call
// fails, a part of which the loaded controls hold no value (a status or
// injection phase the well had none of, the injected gas composition,
// which is never read), and thermal parameters the sending newly set (no
// call unsets one). A status sent to a well never opened before may have
// given it a first active status, which no call unsets either: it is read
// again and named when it changed. GUI thread.

struct restored_controls_t
{
  control_parts_t left = 0; // parts that may be left as sent
  Orvapi_error_t error;     // the first failed call, ok when none failed
  // The first active status is no longer the loaded one (or could not be
  // read again): first_active_status is the one read, or invalid.
  bool first_active_left = false;
  int first_active_status = ORVN_WELL_STATUS__INVALID;
};

// loaded: the controls as loaded; sent: those the refused Ok sent; changed:
// the parts it changed (applied_controls_t::changed).
restored_controls_t restore_well_controls (well_control_access_t *access, int well, int math_model_type,
                                           const well_controls_t &loaded, const well_controls_t &sent,
                                           control_parts_t changed);

// What the dialog says after the job refused a call of an Ok, below the
// job's text: that the well keeps its controls, or what putting it back
// could not undo, named in sending order ("status, injector limits"), and a
// first active status the well got.
QString restored_controls_text (const QString &well_name, const restored_controls_t &restored);
