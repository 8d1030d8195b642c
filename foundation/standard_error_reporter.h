#pragma once

#include "foundation/reporter.h"

// The library's reporter for what a call cannot give back to its caller:
// writes each message's text to the standard error stream and flushes it.
// It counts nothing (no run of messages is cut), so any thread may report
// through it; each message is written with one call, whole. Lives from
// first use to unload.
reporter_t &global_standard_error_reporter ();
