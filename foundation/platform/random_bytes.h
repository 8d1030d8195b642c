#pragma once

#include <cstddef>

// Fills the buffer with bytes from the kernel's random source (getrandom).
// Thread-safe; blocks only until the kernel's pool is first initialised.
void fill_random_bytes (void *buffer, size_t size);
