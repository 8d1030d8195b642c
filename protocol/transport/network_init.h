#pragma once

// The library's network start-up: called once by the library's
// initialisation before the event groups are registered. Sets the message
// catalogue to language 0 (texts untranslated) and records that the library
// is initialised; until then every send of a connection fails with
// RMT_ERROR_NOT_INITED (61). Calling it again changes nothing further.
// Thread-safe.
void init_network ();
bool is_network_initialised ();
