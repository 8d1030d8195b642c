#pragma once

#include <QString>

#include "Orvapi.h"

// The one table that turns a job state into the text the windows show: the
// job window's state label and the graphical document's control window.
//   RUNNING_WORKFLOW "Running Workflow", OPENING "Opening", PAUSED "Paused",
//   CALCULATING "Calculating", RSM_DUMP "RSM file dump", OFM_DUMP "OFM file
//   dump", CALCULATED "Calculated".
// Any other value (INVALID, or a number the enumeration lacks) has no text:
// the empty text, and each window decides what it shows then. Any thread.
QString job_state_text (int state);
