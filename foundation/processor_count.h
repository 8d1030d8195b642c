#pragma once

#include <cstdint>

// The number of processors this process may run on, read once while the
// library loads; it sets how many worker threads a pool gets. Always at
// least 1. Thread-safe (read-only after load).
int32_t get_processor_count ();
