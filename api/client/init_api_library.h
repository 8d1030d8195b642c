#pragma once

// The work behind Orvapi::init: the network start-up (from then on a
// connection's sends no longer fail with RMT_ERROR_NOT_INITED, 61) and the
// registration of the four event groups, in lookup order: GUI external API,
// dispatcher, GUI connection external API, base.
//
// Runs once per process: the first call does the work, concurrent first
// callers wait until it is done, and later calls return at once without
// touching the group registry, which connections' receiver threads read
// without a lock. Nothing undoes it.
void init_api_library ();
